#include "server/db/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "server/core/strings.h"

namespace vakor::db::odbc {
namespace {

// Reads a connection string as the ODBC rules (and the unixODBC driver manager) do: a value in
// braces runs to the "}" that is not doubled, and "}}" inside it stands for "}".
std::vector<std::pair<std::string, std::string>> parse(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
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
            value = text.substr(i, end - i);
            i = end == std::string::npos ? text.size() : end;
        }
        if (i < text.size() && text[i] == ';') ++i;
        pairs.emplace_back(key, value);
    }
    return pairs;
}

ConnectionSettings settings(std::string password, std::string driver = "FreeTDS") {
    ConnectionSettings s;
    s.dataSource = "DBHOST\\VAKOR,1433";
    s.catalog = "Vakor";
    s.userId = "app";
    s.password = std::move(password);
    s.odbcDriver = std::move(driver);
    return s;
}

TEST(OdbcConnectionString, PasswordsCannotAddKeywords) {
    for (std::string password : {"plain", "a;SERVER=evil", "x=y", "brace}", "}}", "{open", "semi;colon}brace", "",
                                 " spaced ", "رمز;عبور"}) {
        auto text = buildConnectionString(settings(password));
        ASSERT_TRUE(text) << password;
        auto pairs = parse(*text);
        std::map<std::string, std::string> keys(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs.size(), keys.size()) << "a keyword appears twice for " << password;
        EXPECT_EQ(keys["PWD"], password);
        EXPECT_EQ(keys["SERVER"], "DBHOST\\VAKOR") << *text;
        EXPECT_EQ(keys.count("Server"), 0u);
    }
}

TEST(OdbcConnectionString, RefusesValuesFreeTdsWouldSplit) {
    auto text = buildConnectionString(settings("x};Encryption=off"));
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().message.find("PWD"), std::string::npos);
    EXPECT_FALSE(buildConnectionString(settings(std::string("nul\0byte", 8))));
}

TEST(OdbcConnectionString, AlwaysEncryptedAndTrustsTheCertificateUnlessAskedToVerify) {
    auto trusting = buildConnectionString(settings("p"));
    ASSERT_TRUE(trusting);
    auto pairs = parse(*trusting);
    std::map<std::string, std::string> keys(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs.front(), (std::pair<std::string, std::string>("DRIVER", "FreeTDS")));
    EXPECT_EQ(keys["PORT"], "1433");
    EXPECT_EQ(keys["DATABASE"], "Vakor");
    EXPECT_EQ(keys["UID"], "app");
    EXPECT_EQ(keys["Encrypt"], "yes");
    EXPECT_EQ(keys["Encryption"], "require");
    EXPECT_EQ(keys["TrustServerCertificate"], "yes");

    ConnectionSettings verifying = settings("p", "ODBC Driver 18 for SQL Server");
    verifying.verifyServerCertificate = true;
    auto strict = buildConnectionString(verifying);
    ASSERT_TRUE(strict);
    pairs = parse(*strict);
    keys = std::map<std::string, std::string>(pairs.begin(), pairs.end());
    EXPECT_EQ(keys["TrustServerCertificate"], "no");
    EXPECT_EQ(keys["SERVER"], "DBHOST\\VAKOR,1433");  // that driver takes the port in the server name
    EXPECT_EQ(keys.count("PORT"), 0u);
    EXPECT_EQ(keys.count("Encryption"), 0u);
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

TEST(OdbcConnectionString, QuoteValueDoublesClosingBraces) {
    EXPECT_EQ(quoteValue("a}b"), "{a}}b}");
    EXPECT_EQ(quoteValue(""), "{}");
    EXPECT_EQ(quoteValue("{x"), "{{x}");
}

}  // namespace
}  // namespace vakor::db::odbc
