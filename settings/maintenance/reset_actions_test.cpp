// The reset route on a database built from the schema: the order of its checks, what each of the
// twelve actions changes, and the count and message it answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/maintenance/maintenance_handlers.h"
#include "settings/maintenance/maintenance_store.h"
#include "settings/maintenance/testing/maintenance_test_support.h"

namespace vakor::maintenance {
namespace {

using nlohmann::json;
using testing::MaintenanceDatabase;

// Most tests here seed a fresh MaintenanceDatabase, post a JSON body to dbadminReprocessHandler,
// then judge both the answer and the rows left behind. seed has to run first, because it creates
// the suffixed tables that the actions name. readState prints five tables as lines of text, so
// whole tables are compared and a column changed by mistake shows up as clearly as a wanted change
// that is missing. The lists of rows before and after restate the seeded data in that printed
// form, so a change to the seed has to be carried into them.
constexpr const char* kCallTable = "OfflineCallInfo_1403";
// Both suffixed names also stand literally in the SQL of seed. Changing a constant alone would
// leave the inserts aimed at a table that was not created.
constexpr const char* kCCTable = "CallCenterMessage_2";

// Three calls of three servers: only server 2 has a final archive path (type 1). Server 1's row
// keeps a ServerID different from its position, so a statement that read another column would
// pick other calls. The bare OfflineCallInfo holds one call that no action on kCallTable touches.
void seed(MaintenanceDatabase& fixture) {
    // The two tables must exist before the script inserts into them. An ASSERT in a helper returns
    // from the helper only, so after a failed setup the calling test is marked failed but keeps
    // running.
    ASSERT_TRUE(fixture.test().addCallTable(kCallTable));
    ASSERT_TRUE(fixture.test().addCallCenterTable(kCCTable));
    // The IsProcessed values 0, 10 and 5 separate the actions that choose by state: offlineprocess
    // is expected to touch only a, backup and archive only b, offlineprocess_all all three. Call z
    // repeats b's server 2 and state 10 in the bare table, so an action that ran on the wrong
    // table would change it. Set values and NULLs are mixed in the other columns to show which
    // cells an action really cleared.
    fixture.run(
        "INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName) VALUES "
        "  ('00000000-0000-4000-8000-000000000001', 1, 'REC-01'),"
        "  ('00000000-0000-4000-8000-000000000002', 2, 'REC-02'),"
        "  ('00000000-0000-4000-8000-000000000003', 3, 'REC-03');"
        "INSERT INTO OfflineRecordServerPath (RecorderServerPointer, Path, Type) VALUES "
        "  ('00000000-0000-4000-8000-000000000001', '\\\\REC-01\\Records', 0),"
        "  ('00000000-0000-4000-8000-000000000002', '\\\\REC-02\\Records', 0),"
        "  ('00000000-0000-4000-8000-000000000002', '\\\\ARCHIVE\\Final', 1);"
        "INSERT INTO OfflineCallInfo_1403 (CallID, RecordServerID, IsProcessed, IsEncrypt, IsFax, SecurityCartablID, "
        "  PhoneBookID, CallCenterSubscriber, CallCenterCid, CallCenterTone) VALUES "
        "  ('a', 1, 0, 1, 1, 11, 21, 's1', 'c1', 't1'),"
        "  ('b', 2, 10, 0, NULL, NULL, 22, NULL, 'c2', NULL),"
        "  ('c', 3, 5, NULL, 0, 13, NULL, 's3', NULL, NULL);"
        "INSERT INTO OfflineCallInfo (CallID, RecordServerID, IsProcessed, IsEncrypt, IsFax, SecurityCartablID, "
        "  PhoneBookID, CallCenterSubscriber, CallCenterCid, CallCenterTone) VALUES "
        "  ('z', 2, 10, 1, 1, 19, 29, 's9', 'c9', 't9');"
        "INSERT INTO CallCenterMessage_2 (MessageID, Status, CallId) VALUES "
        "  (1, 3, '00000000-0000-4000-8000-0000000000a1'), (2, 0, NULL), (3, NULL, '00000000-0000-4000-8000-0000000000a3');"
        "INSERT INTO CallCenterMessage_1 (MessageID, Status, CallId) VALUES (9, 4, '00000000-0000-4000-8000-0000000000a9');"
        "INSERT INTO OfflineChannel (ChannelID, Name, CallCenterCo) VALUES (1, 'A', '201'), (2, 'B', NULL), (3, 'C', ' 203 ');");
}

// Ends in "FROM " so that a table name can be appended. The column order fixes the meaning of the
// expected lines: a|0|1|1|11|21|s1|c1|t1 is call a with IsProcessed 0, IsEncrypt 1, IsFax 1,
// SecurityCartablID 11 and PhoneBookID 21, followed by the three call-center columns.
const char* const kCallColumns =
    "SELECT CallID, IsProcessed, IsEncrypt, IsFax, SecurityCartablID, PhoneBookID, CallCenterSubscriber, CallCenterCid, "
    "CallCenterTone FROM ";
// NULL is the text that rows() prints for a null value, so a cleared cell and a cell holding 0
// stay distinct in these lines.
const std::vector<std::string> kCallsBefore = {"a|0|1|1|11|21|s1|c1|t1", "b|10|0|NULL|NULL|22|NULL|c2|NULL",
                                               "c|5|NULL|0|13|NULL|s3|NULL|NULL"};
// Message 2 has status 0 and message 3 has none. That difference decides the ccdecoder case, which
// counts message 2 although its status is 0 already and leaves message 3 alone.
const std::vector<std::string> kMessagesBefore = {"1|3|00000000-0000-4000-8000-0000000000a1", "2|0|NULL",
                                                  "3|NULL|00000000-0000-4000-8000-0000000000a3"};
const std::vector<std::string> kChannelsBefore = {"1|201", "2|NULL", "3| 203 "};

// The two untouched lists have no fixed expectation. They are compared with a snapshot taken
// before the request.
struct State {
    std::vector<std::string> calls, untouchedCalls, messages, untouchedMessages, channels;
};

State readState(MaintenanceDatabase& fixture) {
    // The braces fill State by position, so the queries must keep the order of the fields; all
    // five have the same type and a swap would still compile. Each query sorts by its id, because
    // the lists are compared element by element and SQL promises no order without it.
    return {fixture.rows(std::string(kCallColumns) + kCallTable + " ORDER BY CallID"),
            fixture.rows(std::string(kCallColumns) + "OfflineCallInfo ORDER BY CallID"),
            fixture.rows(std::string("SELECT MessageID, Status, CallId FROM ") + kCCTable + " ORDER BY MessageID"),
            fixture.rows("SELECT MessageID, Status, CallId FROM CallCenterMessage_1 ORDER BY MessageID"),
            fixture.rows("SELECT ChannelID, CallCenterCo FROM OfflineChannel ORDER BY ChannelID")};
}

// Always confirmed, so these requests get past the confirmation check. Building the body with
// dump() escapes characters such as a tab in the table name, which then reaches the handler as
// given.
std::string resetBody(const std::string& action, const std::string& table) {
    return json{{"action", action}, {"table", table}, {"confirm", true}}.dump();
}

TEST(ResetActions, EachActionChangesExactlyItsColumnsAndRows) {
    struct Case {
        const char* action;
        const char* table;
        // Counts the rows the statement covers, not the values that differ afterwards: cartable
        // expects 3 although call b had no SecurityCartablID to clear.
        std::int64_t affected;
        std::vector<std::string> calls;
        std::vector<std::string> messages;
        std::vector<std::string> channels;
    };
    // An action on the call table leaves the messages and channels as they were.
    auto onCalls = [](const char* action, std::int64_t affected, std::vector<std::string> calls) {
        return Case{action, kCallTable, affected, std::move(calls), kMessagesBefore, kChannelsBefore};
    };
    // Each case spells out the complete tables after the action. For example, backup turns b's
    // IsProcessed from 10 to 1 and archive turns it from 10 to 2, while offlineprocess turns only
    // a's 0 into -1 and offlineprocess_all also turns b's 10 and c's 5 into -1.
    const std::vector<Case> cases = {
        onCalls("cartable", 3,
         {"a|0|1|1|NULL|21|s1|c1|t1", "b|10|0|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|0|NULL|NULL|s3|NULL|NULL"}),
        onCalls("phonebook", 3,
         {"a|0|1|1|11|NULL|s1|c1|t1", "b|10|0|NULL|NULL|NULL|NULL|c2|NULL", "c|5|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("encryption", 3,
         {"a|0|NULL|1|11|21|s1|c1|t1", "b|10|NULL|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("fax", 3,
         {"a|0|1|NULL|11|21|s1|c1|t1", "b|10|0|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|NULL|13|NULL|s3|NULL|NULL"}),
        onCalls("offlineprocess", 1,
         {"a|-1|1|1|11|21|s1|c1|t1", "b|10|0|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("offlineprocess_all", 3,
         {"a|-1|1|1|11|21|s1|c1|t1", "b|-1|0|NULL|NULL|22|NULL|c2|NULL", "c|-1|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("backup", 1,
         {"a|0|1|1|11|21|s1|c1|t1", "b|1|0|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("archive", 1,
         {"a|0|1|1|11|21|s1|c1|t1", "b|2|0|NULL|NULL|22|NULL|c2|NULL", "c|5|NULL|0|13|NULL|s3|NULL|NULL"}),
        onCalls("ccmapper_callinfo", 3,
         {"a|0|1|1|11|21|NULL|NULL|NULL", "b|10|0|NULL|NULL|22|NULL|NULL|NULL", "c|5|NULL|0|13|NULL|NULL|NULL|NULL"}),
        {"ccmapper_callcenter", kCCTable, 3, kCallsBefore, {"1|3|NULL", "2|0|NULL", "3|NULL|NULL"}, kChannelsBefore},
        // Every message whose status is set, 0 included; a NULL status stays.
        {"ccdecoder", kCCTable, 2, kCallsBefore,
         {"1|0|00000000-0000-4000-8000-0000000000a1", "2|0|NULL", "3|NULL|00000000-0000-4000-8000-0000000000a3"},
         kChannelsBefore},
        {"co_reset", "", 3, kCallsBefore, kMessagesBefore, {"1|NULL", "2|NULL", "3|NULL"}},
    };
    // Makes an action added to the list without a case here fail the test. Only the counts are
    // compared; a renamed action is caught by the status check below, since an unknown name is
    // answered with 400.
    ASSERT_EQ(cases.size(), resetActions().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // A new database for each action, because most cases work on the same call table and
        // expect to start from the seeded rows.
        MaintenanceDatabase fixture;
        seed(fixture);
        State before = readState(fixture);
        auto answer = fixture.call(dbadminReprocessHandler, "POST", resetBody(c.action, c.table));
        ASSERT_EQ(answer.status, 200) << answer.body;
        const ResetAction* action = findResetAction(c.action);
        // findResetAction gives null for an unknown name, so the pointer is checked before its
        // label is read.
        ASSERT_NE(action, nullptr);
        // The label is taken from the action list, so its wording may change freely, but the count
        // must appear both as a number and inside the message. Comparing the whole object also
        // catches an extra member.
        EXPECT_EQ(answer.body, (json{{"ok", true},
                                     {"affected", c.affected},
                                     {"message", std::string(action->label) + " — " + std::to_string(c.affected) + " سطر"}}));
        State after = readState(fixture);
        EXPECT_EQ(after.calls, c.calls);
        EXPECT_EQ(after.messages, c.messages);
        EXPECT_EQ(after.channels, c.channels);
        EXPECT_EQ(after.untouchedCalls, before.untouchedCalls);
        EXPECT_EQ(after.untouchedMessages, before.untouchedMessages);
    }
}

// Where a request is wrong in two ways, the expected error shows which check runs first: "drop"
// with confirm false is an unknown action, and "fax" on table "nope" without confirmation is
// unconfirmed.
TEST(ResetActions, RequestsAreCheckedBodyThenActionThenConfirmationThenTable) {
    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    const char* malformed = "بدشکل داده ورودی";
    const char* unknown = "عملیات ناشناخته است";
    const char* unconfirmed = "این عملیات نیازمند تأیید صریح است";
    const char* noCallTable = "جدول مکالمات معتبر انتخاب نشده است";
    const char* noCCTable = "جدول مرکز تماس معتبر انتخاب نشده است";
    // Wrong types and missing values are told apart. The text "true" for confirm makes the body
    // malformed, while null or no confirm merely leaves it unconfirmed. A body of null passes as a
    // request without an action, but an array is malformed.
    const std::vector<Case> cases = {
        {"not json", "action=fax", malformed},
        {"empty body", "", malformed},
        {"array", R"([{"action": "fax"}])", malformed},
        {"action of the wrong type", R"({"action": 4, "confirm": true})", malformed},
        {"confirm as text", R"({"action": "fax", "table": "OfflineCallInfo", "confirm": "true"})", malformed},
        {"table of the wrong type", R"({"action": "fax", "table": 1403, "confirm": true})", malformed},
        {"unknown action before confirmation", R"({"action": "drop", "confirm": false})", unknown},
        {"action in another case", R"({"action": "FAX", "table": "OfflineCallInfo", "confirm": true})", unknown},
        {"null body", "null", unknown},
        {"no confirmation before the table", R"({"action": "fax", "table": "nope"})", unconfirmed},
        {"confirmation false", R"({"action": "fax", "table": "OfflineCallInfo", "confirm": false})", unconfirmed},
        {"confirmation null", R"({"action": "fax", "table": "OfflineCallInfo", "confirm": null})", unconfirmed},
        {"no table", R"({"action": "fax", "confirm": true})", noCallTable},
        {"call-center table for a call action", R"({"action": "fax", "table": "CallCenterMessage_2", "confirm": true})",
         noCallTable},
        {"call table for a call-center action",
         R"({"action": "ccdecoder", "table": "OfflineCallInfo_1403", "confirm": true})", noCCTable},
        {"bare call-center word", R"({"action": "ccdecoder", "table": "CallCenterMessage", "confirm": true})", noCCTable},
        {"statement in the name",
         R"({"action": "fax", "table": "OfflineCallInfo]; DELETE FROM OfflineChannel; --", "confirm": true})",
         noCallTable},
        {"bracket in the name", R"({"action": "ccmapper_callcenter", "table": "CallCenterMessage_2]", "confirm": true})",
         noCCTable},
    };
    // One database serves all cases because every request must leave it unchanged. A request that
    // did change something would show in the comparison after the loop.
    MaintenanceDatabase fixture;
    seed(fixture);
    State before = readState(fixture);
    for (const auto& c : cases) {
        auto answer = fixture.call(dbadminReprocessHandler, "POST", c.body);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case
        // name tells which one failed.
        EXPECT_EQ(answer.status, 400) << c.name;
        EXPECT_EQ(answer.body, (json{{"ok", false}, {"error", c.error}, {"affected", 0}})) << c.name;
    }
    State after = readState(fixture);
    EXPECT_EQ(after.calls, before.calls);
    EXPECT_EQ(after.messages, before.messages);
    EXPECT_EQ(after.channels, before.channels);
}

TEST(ResetActions, TableNamesAreTrimmedAndTheBareCallTableIsAccepted) {
    MaintenanceDatabase fixture;
    seed(fixture);
    // The count of 3 proves that the trimmed name reached the suffixed table, since the bare one
    // holds a single call.
    auto trimmed = fixture.call(dbadminReprocessHandler, "POST", resetBody("fax", "  OfflineCallInfo_1403 \t"));
    ASSERT_EQ(trimmed.status, 200) << trimmed.body;
    EXPECT_EQ(trimmed.body["affected"], 3);
    auto bare = fixture.call(dbadminReprocessHandler, "POST", resetBody("fax", "OfflineCallInfo"));
    ASSERT_EQ(bare.status, 200) << bare.body;
    EXPECT_EQ(bare.body["affected"], 1);
    // Call z started with IsFax 1, so a count of 1 means the second request cleared it. rows()
    // returns text, hence "1" as a string.
    EXPECT_EQ(fixture.rows("SELECT COUNT(*) FROM OfflineCallInfo WHERE IsFax IS NULL"), std::vector<std::string>{"1"});
}

TEST(ResetActions, ChannelResetIgnoresAnyTableGiven) {
    // An empty name, a real call table and text that is no table name must all give the same
    // result. Each gets a new database so that the channels hold values again before the reset.
    for (const char* table : {"", "OfflineCallInfo_1403", "anything; DROP TABLE OfflineChannel"}) {
        MaintenanceDatabase fixture;
        seed(fixture);
        auto answer = fixture.call(dbadminReprocessHandler, "POST", resetBody("co_reset", table));
        ASSERT_EQ(answer.status, 200) << table << ": " << answer.body;
        EXPECT_EQ(answer.body["affected"], 3) << table;
        EXPECT_EQ(readState(fixture).channels, (std::vector<std::string>{"1|NULL", "2|NULL", "3|NULL"}));
        EXPECT_EQ(readState(fixture).calls, kCallsBefore);
    }
}

// The first run moves b from IsProcessed 10 to 1, so the second finds no call in state 10.
// Covering no rows is still a success with status 200.
TEST(ResetActions, ASecondBackupFindsNothingLeftAndSaysZero) {
    MaintenanceDatabase fixture;
    seed(fixture);
    auto first = fixture.call(dbadminReprocessHandler, "POST", resetBody("backup", kCallTable));
    EXPECT_EQ(first.body["affected"], 1);
    auto second = fixture.call(dbadminReprocessHandler, "POST", resetBody("backup", kCallTable));
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["affected"], 0);
    // Written out in full, so this line pins the label itself, which the table of cases above only
    // reads from the action list.
    EXPECT_EQ(second.body["message"], "اجرای مجدد آرشیو پشتیبان (IsProcessed=10) — 0 سطر");
}

TEST(ResetActions, AStatementTheDatabaseRefusesAnswers500WithItsText) {
    MaintenanceDatabase fixture;
    seed(fixture);
    // Matches the pattern but does not exist: the existence is left to the statement.
    auto missing = fixture.call(dbadminReprocessHandler, "POST", resetBody("fax", "OfflineCallInfo_1399"));
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.body["ok"], false);
    // The wording belongs to the database engine, so only the table name is looked for in it.
    EXPECT_NE(missing.body["error"].get<std::string>().find("OfflineCallInfo_1399"), std::string::npos) << missing.body;
    EXPECT_EQ(missing.body["affected"], 0);
    EXPECT_FALSE(missing.body.contains("message"));
}

TEST(ResetActions, StatementsNameTheTableInBracketsUnderDbo) {
    auto table = db::TableName::checked("OfflineCallInfo_1403", {kResetCallTableRe});
    ASSERT_TRUE(table);
    // There is no WHERE clause, which is why the fax case counts all three calls, b included.
    EXPECT_EQ(resetStatement(*findResetAction("fax"), *table), "UPDATE [dbo].[OfflineCallInfo_1403] SET IsFax = NULL");
    // The call table is passed in, yet the statement names OfflineChannel: this action has a fixed
    // table.
    EXPECT_EQ(resetStatement(*findResetAction("co_reset"), *table),
              "UPDATE [dbo].[OfflineChannel] SET CallCenterCo = NULL");
    EXPECT_EQ(findResetAction("nope"), nullptr);
}

}  // namespace
}  // namespace vakor::maintenance
