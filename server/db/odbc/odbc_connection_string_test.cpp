/*
 * Reads each built connection string back with a small parser for the driver it is meant for and
 * compares the resulting keyword/value pairs with the settings that went in. The pairs stay in a
 * vector, so a keyword written twice is still visible; the tests turn them into a map to look up
 * single keywords. The settings come from one helper, and a test changes only the fields it is
 * about. Where FreeTDS has to verify the certificate, the text of its configuration file is
 * checked line by line as well.
 */
#include "server/db/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "server/core/strings.h"

namespace vakor::db::odbc {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads a connection string as the ODBC rules (and Microsoft's driver) do: a value in braces runs
// to the "}" that is not doubled, and "}}" inside it stands for "}".
Pairs parseOdbc(const std::string& text) {
    Pairs pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        auto eq = text.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = text.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < text.size() && text[i] == '{') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '}') {
                    // In "PWD={p}}w};" the pair "}}" adds one brace and is skipped whole, then the
                    // single "}" before the ";" ends the value, giving "p}w".
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
        } else {
            auto end = text.find(';', i);
            // Without a further ";" the length npos - i is still more than what is left, so substr
            // takes the rest of the text; an index equal to the size is legal and gives an empty
            // value.
            value = text.substr(i, end - i);
            i = end == std::string::npos ? text.size() : end;
        }
        if (i < text.size() && text[i] == ';') ++i;
        pairs.emplace_back(key, value);
    }
    return pairs;
}

// Reads it as FreeTDS 1.3 does: a value in braces runs to the first "};" and keeps every brace
// inside; a bare value runs to the next ";".
Pairs parseFreeTds13(const std::string& text) {
    Pairs pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        auto eq = text.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = text.substr(i, eq - i);
        i = eq + 1;
        std::size_t end;
        if (i < text.size() && text[i] == '{') {
            ++i;
            // For "{semi;colon}brace};" the first "}" is followed by "b", so the value runs on to
            // "semi;colon}brace". A braced value at the very end needs its ";" too: without one
            // the closing brace would count as part of the value.
            end = text.find("};", i);
            pairs.emplace_back(key, text.substr(i, end - i));
            i = end == std::string::npos ? text.size() : end + 2;
        } else {
            end = text.find(';', i);
            pairs.emplace_back(key, text.substr(i, end - i));
            i = end == std::string::npos ? text.size() : end + 1;
        }
    }
    return pairs;
}

// Building the map keeps the first of two equal keywords and drops the second. Looking up an
// absent keyword with [] gives an empty string and inserts it, so absence is tested with count().
std::map<std::string, std::string> keysOf(const Pairs& pairs) { return {pairs.begin(), pairs.end()}; }

ConnectionSettings settings(std::string password, std::string driver = "FreeTDS") {
    ConnectionSettings s;
    s.dataSource = "DBHOST\\VAKOR,1433";
    s.catalog = "Vakor";
    s.userId = "app";
    s.password = std::move(password);
    s.odbcDriver = std::move(driver);
    return s;
}

TEST(OdbcConnectionString, EachDriverReadsBackExactlyTheValuesGiven) {
    struct Driver {
        const char* name;
        // Each driver carries its own reader, because the same text means different values under
        // the two brace rules.
        Pairs (*parse)(const std::string&);
    };
    for (const Driver& driver : {Driver{"FreeTDS", parseFreeTds13}, Driver{"ODBC Driver 18 for SQL Server", parseOdbc}}) {
        // No entry holds "};" or starts with ";": the user name puts "user}" in front of it, and
        // FreeTDS could not carry the "};" that would result. "{open" covers the value that needs
        // braces only because of its first character.
        for (std::string password : {"plain", "a;SERVER=evil", "x=y", "p}w", "brace}", "}}", "{open", "semi;colon}brace",
                                     "", " spaced ", "رمز;عبور", "a}b;c"}) {
            ConnectionSettings given = settings(password, driver.name);
            given.userId = "user}" + password;
            given.catalog = "Vakor}db";
            auto built = buildConnectionString(given);
            ASSERT_TRUE(built) << driver.name << " " << password;
            auto pairs = driver.parse(built->connectionString);
            auto keys = keysOf(pairs);
            // If "a;SERVER=evil" broke out of its value, the parser would see a second SERVER
            // pair; the map would fold the two into one and the sizes would differ.
            EXPECT_EQ(pairs.size(), keys.size()) << "a keyword appears twice: " << built->connectionString;
            EXPECT_EQ(keys["PWD"], password) << driver.name << ": " << built->connectionString;
            EXPECT_EQ(keys["UID"], "user}" + password) << driver.name << ": " << built->connectionString;
            EXPECT_EQ(keys["DATABASE"], "Vakor}db") << driver.name;
            EXPECT_EQ(keys.count("Server"), 0u);
        }
    }
}

TEST(OdbcConnectionString, RefusesWhatFreeTdsCannotCarryAndNamesTheKeyword) {
    // Inside undoubled braces FreeTDS would end this password at "x" and read "Encryption=off}" as
    // a keyword of its own.
    auto text = buildConnectionString(settings("x};Encryption=off"));
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().message.find("PWD"), std::string::npos) << text.error().message;
    // The length 8 is passed explicitly, since a string built from the bare literal would stop at
    // the NUL and hold just "nul".
    EXPECT_FALSE(buildConnectionString(settings(std::string("nul\0byte", 8))));
    // Microsoft's driver reads the doubled form, so it can carry the same password.
    auto microsoft = buildConnectionString(settings("x};Encryption=off", "ODBC Driver 18 for SQL Server"));
    ASSERT_TRUE(microsoft);
    EXPECT_EQ(keysOf(parseOdbc(microsoft->connectionString))["PWD"], "x};Encryption=off");
}

TEST(OdbcConnectionString, FreeTdsGetsItsOwnKeywordsAndAPinnedProtocol) {
    auto built = buildConnectionString(settings("p"));
    ASSERT_TRUE(built);
    auto pairs = parseFreeTds13(built->connectionString);
    auto keys = keysOf(pairs);
    EXPECT_EQ(pairs.front(), (std::pair<std::string, std::string>("DRIVER", "FreeTDS")));
    // The data source "DBHOST\VAKOR,1433" is split here: the instance stays with the server name
    // and the port gets its own keyword.
    EXPECT_EQ(keys["SERVER"], "DBHOST\\VAKOR");
    EXPECT_EQ(keys["PORT"], "1433");
    EXPECT_EQ(keys["TDS_Version"], "7.4");
    EXPECT_EQ(keys["Encryption"], "require");
    // FreeTDS ignores these; writing them would suggest a check that does not happen.
    EXPECT_EQ(keys.count("Encrypt"), 0u);
    EXPECT_EQ(keys.count("TrustServerCertificate"), 0u);
    EXPECT_TRUE(built->freeTdsConfig.empty());
}

TEST(OdbcConnectionString, FreeTdsVerifiesThroughAConfigurationSection) {
    ConnectionSettings verifying = settings("p");
    verifying.verifyServerCertificate = true;
    verifying.caFile = "/etc/vakor/ca.pem";
    auto built = buildConnectionString(verifying);
    ASSERT_TRUE(built);
    auto keys = keysOf(parseFreeTds13(built->connectionString));
    EXPECT_EQ(keys["SERVERNAME"], kFreeTdsSection);
    EXPECT_EQ(keys.count("SERVER"), 0u);
    EXPECT_EQ(keys["Encryption"], "require");
    // The line break belongs to each expected text, so "port = 1433" cannot be satisfied by a
    // longer number such as 14330.
    for (const char* line : {"[vakor_database]\n", "\thost = DBHOST\n", "\tport = 1433\n", "\ttds version = 7.4\n",
                             "\tencryption = require\n", "\tca file = /etc/vakor/ca.pem\n",
                             "\tcheck certificate hostname = yes\n"}) {
        EXPECT_NE(built->freeTdsConfig.find(line), std::string::npos) << line << built->freeTdsConfig;
    }
    verifying.caFile.clear();
    auto system = buildConnectionString(verifying);
    ASSERT_TRUE(system);
    EXPECT_NE(system->freeTdsConfig.find("\tca file = system\n"), std::string::npos) << system->freeTdsConfig;
    // The configuration file is read line by line, so a path with a line break would add
    // "encryption = off" as a setting; the build has to fail instead.
    verifying.caFile = "/tmp/ca.pem\n\tencryption = off";
    EXPECT_FALSE(buildConnectionString(verifying));
}

TEST(OdbcConnectionString, MicrosoftsDriverTrustsTheCertificateUnlessAskedToVerify) {
    ConnectionSettings trusting = settings("p", "ODBC Driver 18 for SQL Server");
    auto built = buildConnectionString(trusting);
    ASSERT_TRUE(built);
    auto keys = keysOf(parseOdbc(built->connectionString));
    EXPECT_EQ(keys["SERVER"], "DBHOST\\VAKOR,1433");  // that driver takes the port in the server name
    EXPECT_EQ(keys.count("PORT"), 0u);
    EXPECT_EQ(keys["Encrypt"], "yes");
    EXPECT_EQ(keys["TrustServerCertificate"], "yes");
    EXPECT_EQ(keys.count("Encryption"), 0u);
    trusting.verifyServerCertificate = true;
    auto strict = buildConnectionString(trusting);
    ASSERT_TRUE(strict);
    EXPECT_EQ(keysOf(parseOdbc(strict->connectionString))["TrustServerCertificate"], "no");
    EXPECT_TRUE(strict->freeTdsConfig.empty());
}

TEST(OdbcConnectionString, DataSourceParts) {
    struct Case {
        const char* source;
        const char *host, *instance, *port;
    };
    const std::vector<Case> cases = {
        {"db,1433", "db", "", "1433"},
        {"db\\SQLEXPRESS,1433", "db", "SQLEXPRESS", "1433"},
        {" 10.0.0.5 , 14330 ", "10.0.0.5", "", "14330"},
        {"db", "db", "", ""},
    };
    for (const auto& c : cases) {
        ServerAddress address = parseDataSource(c.source);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.instance, c.instance);
        EXPECT_EQ(address.port, c.port);
    }
}

}  // namespace
}  // namespace vakor::db::odbc
