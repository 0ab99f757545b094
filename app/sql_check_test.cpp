// The site self-check: every statement form compiled on a database, on the embedded engine built
// from the schema and, through the real program and FreeTDS, on the TDS test server.
#include "app/sql_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/config/cipher.h"
#include "server/config/cipher_key.h"
#include "server/db/odbc/testing/tds_test_server.h"
#include "server/db/testing/test_database.h"
#include "server/testing/file_text.h"
#include "server/testing/server_fixture.h"

namespace vakor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The check hands each form to the callback, which gathers the names as "feature | name". Equal
// counts tie the two results together: a form counted but not passed on, or passed on but not
// counted, breaks the test.
TEST(StatementCheck, EveryFormCompilesOnTheDevelopmentSchema) {
    db::testing::TestDatabase test;
    // Forms that touch call tables are made per table found in the database. The extra dated table
    // makes the catalogue show both kinds of name below, those for OfflineCallInfo and those for
    // OfflineCallInfo_1403.
    ASSERT_TRUE(test.addCallTable("OfflineCallInfo_1403"));
    std::vector<std::string> seen;
    auto check = db::checkStatements(test.db(), statementCatalogue(), [&](const db::RefusedStatement& form, bool) {
        seen.push_back(form.feature + " | " + form.name);
    });
    // ADD_FAILURE does not end the test, so one run lists all the refused forms with the engine's
    // text and the statement.
    for (const auto& refused : check.refused) ADD_FAILURE() << refused.name << ": " << refused.error << "\n" << refused.sql;
    EXPECT_EQ(check.checked, static_cast<int>(seen.size()));
    // A sample from the features rather than the whole catalogue. A form that drops out of the
    // catalogue cannot be refused, so without these names its loss would go unnoticed.
    for (const char* expected : {"auth | user by name", "calls | search page", "calls | search count",
                                 "calls | latest calls in OfflineCallInfo_1403", "calls | mark played in OfflineCallInfo",
                                 "recordings | call file in OfflineCallInfo_1403", "settings | update setting intValue",
                                 "callcenter | search page by duration", "callcenter | search total after a day",
                                 "callcenter | shape of CallCenterMessage_1", "maintenance | reset ccdecoder",
                                 "maintenance | reset co_reset", "maintenance | browse page of OfflinePath filtered",
                                 "maintenance | rewrite storage paths"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;
    }
}

// One call table is made too narrow on purpose; the standard tables stay whole, so refusals may
// come from that table alone.
TEST(StatementCheck, ACallTableWithoutAColumnIsReportedWithItsStatement) {
    db::testing::TestDatabase test;
    // CREATE TABLE AS SELECT gives the new table just the three selected columns. Forms that need
    // another one, such as Played, then fail to compile on it.
    ASSERT_TRUE(test.run("CREATE TABLE OfflineCallInfo_1390 AS SELECT CallID, GregorianStartSaveDateTime, Duration "
                         "FROM OfflineCallInfo"));
    auto check = db::checkStatements(test.db(), statementCatalogue());
    ASSERT_FALSE(check.refused.empty());
    bool markPlayed = false;
    for (const auto& refused : check.refused) {
        // A refusal whose statement does not name the narrow table means that a form fails on the
        // intact schema, which is a different fault from the one set up here.
        EXPECT_NE(refused.sql.find("OfflineCallInfo_1390"), std::string::npos) << refused.name << ": " << refused.sql;
        EXPECT_NE(refused.error.find("no such column"), std::string::npos) << refused.error;
        // Gathered over the whole loop, because the order of the refused forms is not part of what
        // is tested.
        markPlayed |= refused.name == "mark played in OfflineCallInfo_1390";
    }
    EXPECT_TRUE(markPlayed);
}

// An installation whose configuration points at the TDS test server.
Result<std::string> installationFor(const db::testing::TdsTestServer& server) {
    auto dir = testing::makeDemoInstallation(5, 1);
    if (!dir) return dir.error();
    // The program will decrypt the connection string with the key in this installation, so the
    // string has to be encrypted with that same key.
    auto key = config::loadCipherKey(*dir);
    if (!key) return key.error();
    // The password holds "}" and "=", which have a meaning of their own in ODBC connection
    // strings. The login check further down proves that they arrive unchanged.
    auto stored = config::encryptWith(*key, "Data Source=127.0.0.1," + std::to_string(server.port()) +
                                                ";Initial Catalog=Vakor;User ID=app;Password=p}w=x");
    if (!stored) return stored.error();
    // Replaces the demo's configuration. The stream is a temporary, so the file is flushed and
    // closed at the end of this statement, before a program can read it.
    std::ofstream(*dir + "/Config/VakorServer.xml") << "<VakorServer><ConnectionString>" << *stored
                                                    << "</ConnectionString></VakorServer>";
    return dir;
}

using vakor::testing::readFile;

// The test server's answer to the query for table names: one column and two rows. It decides for
// which call tables the program builds its forms.
json callTables() {
    return {{"columns", json::array({{{"name", "TABLE_NAME"}, {"type", "nvarchar"}}})},
            {"rows", json::array({json::array({"OfflineCallInfo"}), json::array({"OfflineCallInfo_1403"})})}};
}

// The whole path from the encrypted configuration to the report: the program is run as a process,
// and the test server refuses a single statement.
TEST(StatementCheck, TheProgramReportsWhatTheSitesSqlServerRefusesAndExitsNonZero) {
    const std::string refusal = "Invalid column name 'Played'.";
    // The first rule answers only the update of the dated table with an error; the second supplies
    // the table names, without which no form for OfflineCallInfo_1403 would exist.
    auto server = db::testing::TdsTestServer::start(
        {{"rules", json::array({{{"match", "UPDATE [OfflineCallInfo_1403] SET Played"},
                                 {"result", {{"error", {{"number", 207}, {"message", refusal}}}}}},
                                {{"match", "INFORMATION_SCHEMA.TABLES"}, {"result", callTables()}}})}});
    ASSERT_TRUE(server) << server.error().message;
    auto dir = installationFor(**server);
    ASSERT_TRUE(dir) << dir.error().message;
    auto run = testing::runServerToExit(*dir, {"-check-sql"}, {});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->exitCode, 1) << run->output;
    // The driver puts "[FreeTDS][SQL Server]" before the server's own message. The status is
    // padded to nine characters, "REFUSED" with two spaces and "OK" with seven, so both searches
    // depend on the exact spacing.
    EXPECT_NE(run->output.find("REFUSED  calls | mark played in OfflineCallInfo_1403: [FreeTDS][SQL Server]" + refusal), std::string::npos)
        << run->output;
    EXPECT_NE(run->output.find("UPDATE [OfflineCallInfo_1403] SET Played = 1 WHERE CallId = @p1"), std::string::npos);
    EXPECT_NE(run->output.find("OK       calls | search page"), std::string::npos) << run->output;
    EXPECT_NE(run->output.find("1 refused"), std::string::npos) << run->output;
    std::string log = readFile(*dir + "/Log/VakorWebServer/VakorWebServer.log");
    EXPECT_NE(log.find("SQL_CHECK_REFUSED | calls | mark played in OfflineCallInfo_1403 | [FreeTDS][SQL Server]" + refusal), std::string::npos)
        << log;
    // Compiled, never run: each form went as one batch under SET NOEXEC ON, parameters declared.
    bool declared = false;
    // The list of batches also holds other statements, such as the query for the table names, so
    // only those that set Played are looked at.
    for (const auto& batch : (*server)->requests("batch")) {
        std::string text = batch["text"];
        if (text.find("SET Played") == std::string::npos) continue;
        // rfind with position 0 can match at the very start only, so this tests for a prefix. SET
        // NOEXEC ON has to come first, or the update after it would be carried out.
        EXPECT_EQ(text.rfind("SET NOEXEC ON;\n", 0), 0u) << text;
        declared |= text.find("DECLARE @p1 UNIQUEIDENTIFIER;") != std::string::npos;  // the call id
    }
    EXPECT_TRUE(declared);
    // ODBC sends a statement with bound parameters as a remote procedure call, so an empty list
    // shows that no form took the way of a normal execution.
    EXPECT_TRUE((*server)->requests("rpc").empty()) << "a form was sent to run";
    EXPECT_EQ((*server)->requests("login").at(0)["password"], "p}w=x");
    fs::remove_all(*dir);
}

// The counterpart of the refusal above: the same table names and no error rule, so the exit code
// has to be 0.
TEST(StatementCheck, ASiteThatAcceptsEveryFormExitsZero) {
    auto server = db::testing::TdsTestServer::start(
        {{"rules", json::array({{{"match", "INFORMATION_SCHEMA.TABLES"}, {"result", callTables()}}})}});
    ASSERT_TRUE(server) << server.error().message;
    auto dir = installationFor(**server);
    ASSERT_TRUE(dir) << dir.error().message;
    auto run = testing::runServerToExit(*dir, {"-check-sql"}, {});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->exitCode, 0) << run->output;
    // The colon and space belong to the search: "10 refused" would also contain "0 refused".
    EXPECT_NE(run->output.find(": 0 refused"), std::string::npos) << run->output;
    fs::remove_all(*dir);
}

TEST(SqlServerErrors, TheServersTextReachesTheAnswer) {
    // The rule matches only statements that read [User], so opening the database and the start-up
    // ping still succeed and the server comes up.
    auto server = db::testing::TdsTestServer::start(
        {{"rules", json::array({{{"match", "FROM [User]"},
                                 {"result", {{"error", {{"number", 229}, {"message", "The SELECT permission was denied on the object 'User'."}}}}}}})}});
    ASSERT_TRUE(server) << server.error().message;
    testing::ServerOptions options;
    // The fixture has a directory of its own, so the prepared files are moved into it before the
    // program starts. Both are needed, as the connection string can be read only with the key that
    // encrypted it.
    options.prepare = [&](const std::string& dir) -> Status {
        auto installed = installationFor(**server);
        if (!installed) return installed.error();
        for (const char* file : {"/Config/VakorServer.xml", "/Config/vakor_cipher.key"}) {
            fs::copy_file(*installed + file, dir + file, fs::copy_options::overwrite_existing);
        }
        fs::remove_all(*installed);
        return {};
    };
    auto web = testing::TestServer::start(options);
    ASSERT_TRUE(web) << web.error().message;
    auto answer = (*web)->client().get("/api/users");
    EXPECT_EQ(answer.status, 500);
    EXPECT_NE(answer.body.find("The SELECT permission was denied on the object 'User'."), std::string::npos)
        << answer.body;
}

}  // namespace
}  // namespace vakor
