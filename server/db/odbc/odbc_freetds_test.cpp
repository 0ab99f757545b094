// The SQL Server path as sites run it: the real FreeTDS driver through the ODBC backend, against
// the TDS test server on loopback, which answers from a script and records what arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/db/database.h"
#include "server/db/odbc/testing/tds_test_server.h"
#include "server/db/value_helpers.h"
#include "server/testing/server_fixture.h"

namespace vakor::db {
namespace {

using nlohmann::json;
using testing::TdsTestServer;
using Clock = std::chrono::steady_clock;

// With once set, the rule answers a single statement and the next matching rule takes over, which
// lets a test script a failure followed by a success.
json rule(const std::string& match, json result, bool once = false) {
    return {{"match", match}, {"result", std::move(result)}, {"once", once}};
}

json rows(json columns, json values) { return {{"columns", std::move(columns)}, {"rows", std::move(values)}}; }

json column(const std::string& name, const std::string& type) { return {{"name", name}, {"type", type}}; }

const json kOne = rows(json::array({column("one", "int")}), json::array({json::array({1})}));

// Reports a failed start with ADD_FAILURE and returns null, because ASSERT macros cannot be used
// in a function that returns a value; each caller therefore asserts the pointer. The extra object
// carries server options such as "encryption", and a "rules" entry in it would be overwritten.
std::unique_ptr<TdsTestServer> startServer(json rules, json extra = json::object()) {
    extra["rules"] = std::move(rules);
    auto server = TdsTestServer::start(extra);
    if (!server) ADD_FAILURE() << server.error().message;
    return server ? std::move(*server) : nullptr;
}

// A handle from here does not show that the server can be reached: opening makes no connection, so
// login errors appear at the first ping or statement.
std::shared_ptr<Database> openOn(const ConnectionSettings& settings) {
    auto db = Database::open(settings);
    if (!db) ADD_FAILURE() << db.error().message;
    return db ? *db : nullptr;
}

// The statement texts of the RPCs and batches that reached the server, in order.
std::vector<std::string> statementsSent(const TdsTestServer& server) {
    std::vector<std::string> texts;
    for (const auto& request : server.requests()) {
        if (request["kind"] == "batch") texts.push_back(request["text"]);
        // An RPC carries the statement text as its first parameter, the declarations as its second
        // and the values from the third on.
        if (request["kind"] == "rpc") texts.push_back(request["params"][0]["value"]);
    }
    return texts;
}

// Counts statements, not occurrences: a text that holds the part twice still adds one.
std::size_t countContaining(const std::vector<std::string>& texts, const std::string& part) {
    std::size_t n = 0;
    for (const auto& text : texts) n += text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

TEST(FreeTdsLogin, ValuesArriveExactlyOverAnEncryptedTds74Link) {
    auto server = startServer(json::array({rule("SELECT 1", kOne)}));
    ASSERT_TRUE(server);
    // Here the real driver parses the connection string, and the login it sends shows what it
    // understood. As in the string tests, no entry may hold "};" or start with ";", because "app}"
    // is put in front for the user name.
    for (std::string password : {"p}w", "a;b}c", "}}", "{x", " spaced ", "رمز;عبور", "x}"}) {
        ConnectionSettings settings = server->settings();
        settings.password = password;
        settings.userId = "app}" + password;
        auto db = openOn(settings);
        ASSERT_TRUE(db);
        // The ping forces the login; until then the server has nothing recorded for this handle.
        ASSERT_TRUE(db->ping()) << password;
        // Every round opens a new handle and so adds a login; the last one belongs to this
        // password.
        auto login = server->requests("login").back();
        EXPECT_EQ(login["password"], password);
        EXPECT_EQ(login["user"], "app}" + password);
        EXPECT_EQ(login["database"], "Vakor");
        EXPECT_EQ(login["tds_version"], "74000004");
    }
    for (const auto& prelogin : server->requests("prelogin")) EXPECT_EQ(prelogin["client_encryption"], 1);
}

TEST(FreeTdsLogin, APasswordFreeTdsCannotCarryIsRefusedBeforeConnecting) {
    ConnectionSettings settings;
    settings.dataSource = "127.0.0.1,1433";
    settings.catalog = "Vakor";
    settings.userId = "app";
    settings.password = "x};Encryption=off";
    // The string is built while opening, so the refusal comes from open itself and no server is
    // needed for this test.
    auto db = Database::open(settings);
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().message.find("PWD"), std::string::npos) << db.error().message;
    EXPECT_EQ(db.error().message.find("x};"), std::string::npos) << "the password leaked into the error";
}

TEST(FreeTdsLogin, ASilentListenerFailsTheConnectWithinTheLoginTimeout) {
    auto port = vakor::testing::freeLoopbackPort();
    ASSERT_TRUE(port) << port.error().message;
    // The kernel completes every handshake; nothing ever answers.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(*port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ConnectionSettings settings;
    settings.dataSource = "127.0.0.1," + std::to_string(*port);
    settings.catalog = "Vakor";
    settings.userId = "app";
    // Opening succeeds even against a listener that never answers; the time-out can only show in
    // the ping.
    auto db = openOn(settings);
    ASSERT_TRUE(db);
    auto started = Clock::now();
    Status ping = db->ping();
    // The time is taken and the listener closed before the ping is judged, since a failed ASSERT
    // leaves the test at once and would skip the close.
    auto took = Clock::now() - started;
    ::close(listener);
    ASSERT_FALSE(ping);
    // The text driverError uses when there is no record contains no SQLSTATE, so finding one shows
    // that the driver itself reported the failure.
    EXPECT_NE(ping.error().message.find("SQLSTATE"), std::string::npos) << ping.error().message;
    EXPECT_LT(took, std::chrono::seconds(15)) << "the 10 s login time-out did not hold";
}

TEST(FreeTdsLogin, RequiredEncryptionFailsClosedAgainstAServerWithoutTls) {
    auto server = startServer(json::array({rule("SELECT 1", kOne)}), {{"encryption", "none"}});
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->ping());
    // A failed ping alone would not be enough: the credentials could already have been sent in the
    // clear. The empty list shows that the driver stopped before the login.
    EXPECT_TRUE(server->requests("login").empty()) << "the login went out unencrypted";
}

TEST(FreeTdsLogin, VerifyingChecksTheCertificateAgainstTheGivenAuthorities) {
    auto server = startServer(json::array({rule("SELECT 1", kOne)}));
    ASSERT_TRUE(server);
    ConnectionSettings settings = server->settings();
    settings.verifyServerCertificate = true;
    // This file names an authority that did not sign the server's certificate, so the handshake
    // has to fail before a login is sent.
    settings.caFile = server->otherCaFile();
    auto wrong = openOn(settings);
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->ping()) << "a certificate from another authority was accepted";
    EXPECT_TRUE(server->requests("login").empty());

    settings.caFile = server->caFile();
    // Opening again rewrites the configuration file, whose name depends only on the process id.
    // The first handle's settings are replaced by this, so it must not be used from here on.
    auto right = openOn(settings);
    ASSERT_TRUE(right);
    Status ping = right->ping();
    EXPECT_TRUE(ping) << ping.error().message;
    // One login in total: the second handle's. The refused attempt contributed none.
    ASSERT_EQ(server->requests("login").size(), 1u);
    EXPECT_EQ(server->requests("login")[0]["tds_version"], "74000004");
}

TEST(FreeTdsStatements, EachParameterKindIsDeclaredAndSentOnce) {
    auto server = startServer(json::array());
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    // 5000 characters are more than NVARCHAR(4000) holds, so this value has to be declared
    // NVARCHAR(MAX).
    std::string longText(5000, 'x');
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through floating point
    // would turn it into 9007199254740992. The fraction 123456700 is in nanoseconds and uses the
    // seven digits of DATETIME2(7).
    Params params{std::int64_t{9007199254740993}, 2.5, std::string("سلام"), true,
                  DateTime{2024, 3, 20, 8, 30, 15, 123456700}, GuidParam{"33221100-5544-7766-8899-aabbccddeeff"},
                  Bytes{std::string("\x01\x02\xff", 3)}, Null{}, longText};
    // @p1 and @p3 are named several times to show that a repeated name does not send its value
    // again. The quoted literal checks the escaping: inside the wrapping N'...' each quote
    // doubles, so 'it''s' becomes ''it''''s''.
    const std::string sql =
        "SELECT @p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9 WHERE @p1 = @p1 AND @p3 = @p3 AND 'it''s' <> @p3";
    auto result = db->query(sql, params);
    ASSERT_TRUE(result) << result.error().message;

    auto rpcs = server->requests("rpc");
    ASSERT_EQ(rpcs.size(), 1u);
    const json& sent = rpcs[0]["params"];
    // Two leading parameters, the statement and the declarations, plus nine values make eleven.
    ASSERT_EQ(sent.size(), 2 + params.size()) << "each value goes once: " << sent.dump();
    // The lower-case @p names belong to the inner statement; the upper-case @P names at the end
    // are the driver's own parameters, handed over by position. The null at @p8 has no type of its
    // own and is declared as text.
    EXPECT_EQ(sent[0]["value"],
              "EXEC sp_executesql N'SELECT @p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9 WHERE @p1 = @p1 AND @p3 = @p3 "
              "AND ''it''''s'' <> @p3', N'@p1 BIGINT, @p2 FLOAT, @p3 NVARCHAR(4000), @p4 BIT, @p5 DATETIME2(7), "
              "@p6 UNIQUEIDENTIFIER, @p7 VARBINARY(8000), @p8 NVARCHAR(4000), @p9 NVARCHAR(MAX)', @P1, @P2, @P3, @P4, "
              "@P5, @P6, @P7, @P8, @P9");
    const json values = json::array({9007199254740993LL, 2.5, "سلام", true, "2024-03-20 08:30:15.1234567",
                                     "33221100-5544-7766-8899-aabbccddeeff", "0102ff", nullptr, longText});
    // The offset of 2 skips the statement and the declarations.
    for (std::size_t i = 0; i < params.size(); ++i) EXPECT_EQ(sent[2 + i]["value"], values[i]) << i;
    // The driver's own list for the values: texts at a fixed size, so one plan serves every length.
    std::string outer = sent[1]["value"];
    for (const char* declared : {"@P1 BIGINT", "@P2 FLOAT", "@P3 NVARCHAR(4000)", "@P4 BIT", "@P6 UNIQUEIDENTIFIER",
                                 "@P7 VARBINARY(8000)"}) {
        EXPECT_NE(outer.find(declared), std::string::npos) << declared << " in " << outer;
    }
}

TEST(FreeTdsStatements, AStatementNamingAValueThousandsOfTimesStaysUnderTheParameterLimit) {
    auto server = startServer(json::array({rule("UNION ALL", rows(json::array({column("n", "int")}), json::array({json::array({7})})))}));
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    // As a search over many call tables with every filter set repeats its conditions per table.
    std::string sql;
    // Each table's part names @p1 twice and the other five once, seven uses in all. One marker per
    // use would make 300 × 7 = 2100 values, which already uses up SQL Server's limit of 2100
    // parameters; sent once each, there are six.
    for (int table = 0; table < 300; ++table) {
        if (table > 0) sql += " UNION ALL ";
        sql += "SELECT 1 AS n FROM [OfflineCallInfo_" + std::to_string(table) +
               "] WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) AND GregorianStartSaveDateTime >= @p2 AND "
               "GregorianStartSaveDateTime <= @p3 AND Duration >= @p4 AND Duration <= @p5 AND RecordServerID = @p6";
    }
    auto result = db->query(sql, {std::string("%0912%"), std::int64_t{20240101000000}, std::int64_t{20241231235959},
                                  std::int64_t{5}, std::int64_t{600}, std::int64_t{1}});
    ASSERT_TRUE(result) << result.error().message.substr(0, 300);
    ASSERT_EQ(result->rows.size(), 1u);
    EXPECT_EQ(toInt(result->rows[0][0]), 7);
}

TEST(FreeTdsStatements, EveryColumnTypeDecodes) {
    std::string longText;
    // The running number makes the pieces differ, so a chunk that is lost, repeated or out of
    // order changes the text. The result has 22,890 characters, about 45 KB as UTF-16.
    for (int i = 0; i < 3000; ++i) longText += "سلام" + std::to_string(i);  // > 8 KB, many chunks
    json columns = json::array({column("i", "int"), column("b", "bigint"), column("bit", "bit"), column("f", "float"),
                                column("s", "nvarchar"), column("m", "nvarchar(max)"), column("g", "uniqueidentifier"),
                                column("dt", "datetime"), column("dt2", "datetime2"), column("v", "varbinary")});
    json first = json::array({-7, 9007199254740993LL, true, 0.25, "علی رضایی", longText, "33221100-5544-7766-8899-aabbccddeeff",
                              "2024-03-20 08:30:15.500", "2024-03-20 08:30:15.1234567", "00ff10"});
    // One null for each column, because every type has its own way of decoding and each must
    // recognise a null.
    json nulls = json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    auto server = startServer(json::array({rule("SELECT", rows(columns, json::array({first, nulls})))}));
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    auto result = db->query("SELECT i, b, bit, f, s, m, g, dt, dt2, v FROM t");
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->rows.size(), 2u);
    const auto& row = result->rows[0];
    EXPECT_EQ(row[0], Value(std::int64_t{-7}));
    EXPECT_EQ(row[1], Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(row[2], Value(true));
    EXPECT_EQ(row[3], Value(0.25));
    EXPECT_EQ(row[4], Value(std::string("علی رضایی")));
    EXPECT_EQ(row[5], Value(longText));
    // SQL Server's byte order, made into the text SQL Server shows.
    EXPECT_EQ(guidFromValue(row[6]), "33221100-5544-7766-8899-aabbccddeeff");
    EXPECT_EQ(row[7], Value(DateTime{2024, 3, 20, 8, 30, 15, 500000000}));
    // The fraction is kept in nanoseconds: .1234567 seconds becomes 123456700.
    EXPECT_EQ(row[8], Value(DateTime{2024, 3, 20, 8, 30, 15, 123456700}));
    // The length is given because the first byte is a NUL, which would otherwise end the literal
    // as an empty string.
    EXPECT_EQ(row[9], Value(Bytes{std::string("\x00\xff\x10", 3)}));
    for (const auto& value : result->rows[1]) EXPECT_TRUE(isNull(value));
    EXPECT_EQ(result->columns, (std::vector<std::string>{"i", "b", "bit", "f", "s", "m", "g", "dt", "dt2", "v"}));
}

TEST(FreeTdsStatements, TheServersErrorTextReachesTheCaller) {
    auto server = startServer(json::array({rule("Nope", {{"error", {{"number", 207}, {"message", "Invalid column name 'Nope'."}}}})}));
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    // The same failure is asked for without parameters and, below, with them, since the server's
    // message has to survive both ways of sending a statement.
    auto plain = db->query("SELECT Nope FROM OfflineCallInfo");
    ASSERT_FALSE(plain);
    EXPECT_NE(plain.error().message.find("Invalid column name 'Nope'."), std::string::npos) << plain.error().message;
    EXPECT_NE(plain.error().message.find("SQLSTATE 42S22"), std::string::npos) << plain.error().message;
    auto withParameters = db->exec("UPDATE OfflineCallInfo SET Nope = @p1", {std::string("x")});
    ASSERT_FALSE(withParameters);
    EXPECT_NE(withParameters.error().message.find("Invalid column name 'Nope'."), std::string::npos)
        << withParameters.error().message;
    // A statement error leaves the connection in service.
    EXPECT_TRUE(db->ping());
    // Three statements, two of them failing, ran over one login, so the connection was kept and
    // not quietly replaced.
    EXPECT_EQ(server->requests("login").size(), 1u);
}

TEST(FreeTdsLinks, ARestartOfTheDatabaseCostsTheUsersNothing) {
    auto server = startServer(json::array({rule("SELECT 1", kOne), rule("UPDATE", {{"rowcount", 1}})}));
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    // Three connections open and go back idle.
    {
        // Holding three transactions at the same time forces the pool to open three connections;
        // one after the other they could share a single one. Leaving the block destroys them and
        // gives the connections back.
        std::vector<std::unique_ptr<Transaction>> held;
        for (int i = 0; i < 3; ++i) {
            auto tx = db->begin();
            ASSERT_TRUE(tx) << tx.error().message;
            held.push_back(std::move(*tx));
        }
    }
    ASSERT_EQ(server->requests("login").size(), 3u);
    server->dropLinks();
    // Every idle connection is dead now; reads, a write and a transaction all go through.
    for (int i = 0; i < 3; ++i) {
        auto result = db->query("SELECT 1");
        ASSERT_TRUE(result) << i << ": " << result.error().message;
        EXPECT_EQ(toInt(result->rows.at(0).at(0)), 1);
    }
    // The links are cut again before the write, because the reads above have left working
    // connections behind.
    server->dropLinks();
    auto updated = db->exec("UPDATE OfflineCallInfo SET Played = 1 WHERE CallId = @p1",
                            {GuidParam{"33221100-5544-7766-8899-aabbccddeeff"}});
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_EQ(*updated, 1);
    // Counted by what reached the server: one arrival means the statement went out only on a
    // working link, so the retry cannot have applied it twice.
    EXPECT_EQ(countContaining(statementsSent(*server), "UPDATE OfflineCallInfo"), 1u) << "the write was sent twice";
    server->dropLinks();
    auto tx = db->begin();
    ASSERT_TRUE(tx) << tx.error().message;
    EXPECT_TRUE((*tx)->exec("UPDATE OfflineCallInfo SET Played = 0"));
    EXPECT_TRUE((*tx)->commit());
}

TEST(FreeTdsLinks, AReadCutOffMidwayRunsAgainButAWriteDoesNot) {
    // The first rule cuts the link once, on the first "SELECT 2"; the second rule then answers the
    // repeat. The DELETE rule has no such limit, so a repeated write would be cut off as well and
    // show up in the count.
    auto server = startServer(json::array({rule("SELECT 2", {{"close", true}}, true), rule("SELECT 2", kOne),
                                           rule("DELETE", {{"close", true}})}));
    ASSERT_TRUE(server);
    auto db = openOn(server->settings());
    ASSERT_TRUE(db);
    auto read = db->query("SELECT 2");
    ASSERT_TRUE(read) << read.error().message;
    // Two arrivals: the read that was cut off and its repeat on a new connection.
    EXPECT_EQ(countContaining(statementsSent(*server), "SELECT 2"), 2u);

    auto write = db->exec("DELETE FROM VF_VFCache WHERE Id = @p1", {std::int64_t{4}});
    // The server received the DELETE and closed without answering, so the client cannot know
    // whether it took effect. It has to report a failure and leave the decision to the caller.
    ASSERT_FALSE(write) << "a write that may have been applied was reported done";
    EXPECT_EQ(countContaining(statementsSent(*server), "DELETE FROM VF_VFCache"), 1u) << "the write was repeated";
    // The dead connection is gone: the next statement opens a new one.
    auto again = db->query("SELECT 2");
    EXPECT_TRUE(again) << again.error().message;
}

TEST(FreeTdsStatements, AStatementTheServerNeverAnswersTimesOut) {
    auto server = startServer(json::array({rule("WAITFOR", {{"silent", true}}), rule("SELECT 1", kOne)}));
    ASSERT_TRUE(server);
    ConnectionSettings settings = server->settings();
    settings.statementTimeout = std::chrono::seconds(2);
    auto db = openOn(settings);
    ASSERT_TRUE(db);
    auto started = Clock::now();
    auto stuck = db->query("WAITFOR DELAY '01:00:00'; SELECT @p1", {std::int64_t{1}});
    auto took = Clock::now() - started;
    ASSERT_FALSE(stuck);
    EXPECT_NE(stuck.error().message.find("statement timed out after 2 s"), std::string::npos) << stuck.error().message;
    // The lower bound shows that the wait really ran to the time-out and did not end early with
    // some other error; 1900 ms instead of 2000 leaves room for timer slack.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(10));
    // An attention is the TDS request to cancel a running statement. Exactly one must arrive, or
    // the server would go on working for a caller that has given up.
    EXPECT_EQ(server->requests("attention").size(), 1u) << "the server was not asked to cancel";
    // The connection that was cancelled serves the next statement.
    auto next = db->query("SELECT 1");
    ASSERT_TRUE(next) << next.error().message;
    // Still a single login: the cancelled connection was reused for the second statement, not
    // dropped and reopened.
    EXPECT_EQ(server->requests("login").size(), 1u);
}

}  // namespace
}  // namespace vakor::db
