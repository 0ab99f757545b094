// The call-center APIs against the real server over a demo installation: the answers' keys and
// order, the clamps of page and per_page, sorting, table names refused and accepted, a page far
// past the end, the search's body, filters and refusals, rows that do not scan, the log lines,
// the mapping route, and a database without message tables.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "callcenter/callcenter_store.h"
#include "server/db/database.h"
#include "server/testing/shared_server.h"

namespace vakor::callcenter {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::signIn;
using vakor::testing::TestServer;

// Sends HTTP requests to a running server and compares status, body and log text. The demo's
// sqlite file is changed in the server's prepare step through openDemoDatabase: the CCApi tests
// get a third table with an unreadable row, the last test loses both message tables. CCApi's
// helpers check the status and parse the answer, and totals are mostly compared with the count
// route instead of fixed numbers, so the demo may grow. It must keep more than 500 messages,
// though, or the full pages of 500 expected here no longer exist.
Result<std::shared_ptr<db::Database>> openDemoDatabase(const std::string& dir) {
    db::ConnectionSettings settings;
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    return db::Database::open(settings);
}

// A third message table, of one old message whose duration cannot be read as a number.
Status addUnreadableTable(const std::string& dir) {
    auto db = openDemoDatabase(dir);
    if (!db) return db.error();
    // The condition 1 = 0 copies the columns without any row. SQLite keeps the text 'long' even in
    // a numeric column, which is what makes the row unreadable later. Status 1 and the unset
    // IsDeleted make it count as a valid message, and its date in 2000 puts it at the end of
    // newest-first lists, away from the pages other tests look at.
    for (const char* sql : {"CREATE TABLE CallCenterMessage_Bad AS SELECT * FROM CallCenterMessage_1 WHERE 1 = 0",
                            "INSERT INTO CallCenterMessage_Bad (MessageID, Status, StartDate, StartTime, Duration) "
                            "VALUES (1, 1, 20000101, 0, 'long')"}) {
        if (auto done = (*db)->exec(sql, {}); !done) return wrap(sql, done.error());
    }
    return {};
}

// Joins date and time into one text, such as "20240305" and "083000" into "20240305083000".
// Comparing these as text gives the order in time only because both parts have a fixed width with
// leading zeros.
std::string startOf(const json& message) {
    return message["start_date"].get<std::string>() + message["start_time"].get<std::string>();
}

// The base class receives this class as its template argument and takes serverOptions and account
// from it as static members, so both have to stay public. The server and the signed-in client that
// the tests use come from the base.
class CCApi : public vakor::testing::SignedInServerTest<CCApi> {
public:
    static vakor::testing::ServerOptions serverOptions() { return {.prepare = addUnreadableTable}; }
    static std::string account() { return "operator"; }

protected:

    // A wrong status is recorded but does not end the test; the body is still parsed and returned.
    // Tests of a refusal pass the status they expect.
    json getJson(const std::string& target, int status = 200) {
        auto answer = client_->get(target);
        EXPECT_EQ(answer.status, status) << target << ": " << answer.body;
        return answer.json();
    }
    // Takes the body as raw text, not as JSON, so that tests can also send bodies that do not
    // parse.
    json search(const std::string& body, int status = 200) {
        auto answer = client_->postJson("/api/callcenter/messages/search", body);
        EXPECT_EQ(answer.status, status) << body << ": " << answer.body;
        return answer.json();
    }
    // Asks the count route anew at each call. The number includes the unreadable row, which is
    // counted although it cannot be listed, so it agrees with the listing's total and not with the
    // number of messages one could page through.
    std::int64_t count() { return getJson("/api/callcenter/messages/count")["count"].get<std::int64_t>(); }
};

// The added table's name has 21 characters and the other two have 19, so it comes first; those two
// are then in ascending order of name.
TEST_F(CCApi, TheTablesAreListedLongestNameFirst) {
    EXPECT_EQ(client_->get("/api/callcenter/tables").body,
              R"({"tables":["CallCenterMessage_Bad","CallCenterMessage_1","CallCenterMessage_2"]})");
}

TEST_F(CCApi, TheListingAnswersTheNewestFiftyWithItsKeysInOrder) {
    auto answer = client_->get("/api/callcenter/messages");
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The ordered variant keeps the members as they were sent. The plain json type sorts them by
    // key, which would hide a change in their order.
    auto body = nlohmann::ordered_json::parse(answer.body);
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"messages", "total", "page", "per_page", "has_more"}));
    keys.clear();
    for (const auto& item : body["messages"][0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"phonebook_name", "message_id", "co", "raw_message", "status",
                                              "start_date", "start_time", "ext", "direction", "call_number",
                                              "caller_id", "ring", "duration", "is_internal", "is_transfer",
                                              "is_not_answer", "related_id", "call_id", "pals", "comment",
                                              "phonebook_id"}));
    EXPECT_EQ(body["page"], 1);
    EXPECT_EQ(body["per_page"], 50);
    EXPECT_EQ(body["has_more"], true);
    EXPECT_EQ(body["messages"].size(), 50u);
    EXPECT_EQ(body["total"], count());
    // Other tests rely on this: a page of 500 is only full, with more to follow, when the demo
    // holds more than 500 messages.
    EXPECT_GT(body["total"].get<std::int64_t>(), 500);
    for (std::size_t i = 1; i < body["messages"].size(); ++i) {
        // Equal starts are allowed, since two messages may begin in the same second. The fixed six
        // characters of the time are what makes comparing the joined text valid.
        EXPECT_GE(startOf(body["messages"][i - 1]), startOf(body["messages"][i])) << i;
        EXPECT_EQ(body["messages"][i]["status"], 1);
        EXPECT_EQ(body["messages"][i]["start_time"].get<std::string>().size(), 6u);
    }
    EXPECT_NE(server_->logText().find("CC_MESSAGES_RESULT | Total: " + std::to_string(count()) + " | Returned: 50"),
              std::string::npos);
}

TEST_F(CCApi, PageAndPerPageAreClampedAndEchoed) {
    struct Case {
        const char* query;
        std::int64_t page, perPage;
        std::size_t messages;
    };
    // Out-of-range values are treated in two ways: a per_page below 1 or unreadable becomes the
    // default 50, while one above the maximum becomes 500. A page below 1 becomes 1, but a page
    // far past the end is kept and echoed with no messages.
    const Case cases[] = {
        {"per_page=0", 1, 50, 50},        {"per_page=1000", 1, 500, 500}, {"per_page=-4", 1, 50, 50},
        {"page=-3&per_page=10", 1, 10, 10}, {"page=abc&per_page=10", 1, 10, 10}, {"per_page=abc", 1, 50, 50},
        {"page=2&per_page=7", 2, 7, 7},   {"page=1000000000", 1000000000, 50, 0},
        {"page=99999999999999999999", 1, 50, 50},  // beyond 64 bits: unreadable, so page 1
    };
    for (const auto& c : cases) {
        json body = getJson(std::string("/api/callcenter/messages?") + c.query);
        EXPECT_EQ(body["page"], c.page) << c.query;
        EXPECT_EQ(body["per_page"], c.perPage) << c.query;
        EXPECT_EQ(body["messages"].size(), c.messages) << c.query;
        // The demo has more messages than any of these pages reaches, so has_more follows from
        // whether the page holds anything. The total does not depend on the page, not even past
        // the end.
        EXPECT_EQ(body["has_more"], c.messages > 0) << c.query;
        EXPECT_EQ(body["total"], count()) << c.query;
    }
}

TEST_F(CCApi, SortsByTheFourKeysAndOnlyExactAscIsAscending) {
    // The values of one key (or the whole start, for "start") down a page of 500.
    auto firstOf = [&](const std::string& query, const std::string& key) {
        json body = getJson("/api/callcenter/messages?per_page=500&" + query);
        std::vector<json> values;
        // For "start" the date and the time are joined, because a sort by date also orders
        // messages of one day by time, and the date alone would not show that.
        for (const auto& m : body["messages"]) values.push_back(key == "start" ? json(startOf(m)) : m[key]);
        return values;
    };
    auto ascending = [](std::vector<json> v) { return std::is_sorted(v.begin(), v.end()); };
    // Reads the list backwards and asks for ascending order, so equal neighbours pass here just as
    // they do in the ascending check.
    auto descending = [](std::vector<json> v) { return std::is_sorted(v.rbegin(), v.rend()); };
    EXPECT_TRUE(ascending(firstOf("sort_by=date&direction=asc", "start")));
    // Neither "ASC" nor the unknown key below is refused: the first falls back to descending, the
    // second to sorting by date.
    EXPECT_TRUE(descending(firstOf("sort_by=date&direction=ASC", "start")));
    EXPECT_TRUE(descending(firstOf("sort_by=callerid&direction=desc", "start")));
    EXPECT_TRUE(ascending(firstOf("sort_by=duration&direction=asc", "duration")));
    EXPECT_TRUE(descending(firstOf("sort_by=direction&direction=desc", "direction")));
    EXPECT_TRUE(ascending(firstOf("sort_by=time&direction=asc", "start_time")));
}

TEST_F(CCApi, TableNamesOutsideThePatternAreRefusedAndAWellFormedOneIsRead) {
    // In the address %20 and %5D stand for a space and a closing bracket, and are decoded before
    // the name is checked.
    for (const char* table : {"CallCenterMessage", "CallCenterMessage_1;x", "CallCenterMessage_1%20x",
                              "CallCenterMessage_1%5D", "Users"}) {
        for (const char* route : {"/api/callcenter/messages?table=", "/api/callcenter/messages/count?table="}) {
            auto answer = client_->get(std::string(route) + table);
            EXPECT_EQ(answer.status, 400) << route << table;
            EXPECT_EQ(answer.body, R"({"error":"invalid table name"})") << route << table;
        }
        // JSON has no percent decoding, so here the same names are refused for the percent sign
        // itself, which the pattern does not allow either.
        EXPECT_EQ(search(json{{"table", table}}.dump(), 400), json({{"error", "invalid table name"}})) << table;
    }
    json second = getJson("/api/callcenter/messages?table=CallCenterMessage_2&per_page=500");
    // The listing, the count route and the search each get the total of the one named table, and
    // the three have to agree.
    EXPECT_EQ(second["total"], getJson("/api/callcenter/messages/count?table=CallCenterMessage_2")["count"]);
    EXPECT_LT(second["total"].get<std::int64_t>(), count());
    EXPECT_EQ(search(R"({"table":"CallCenterMessage_2"})")["total"], second["total"]);

    // Well formed but missing: the page fails with the database's text; the count adds nothing.
    auto missing = client_->get("/api/callcenter/messages?table=CallCenterMessage_Missing");
    EXPECT_EQ(missing.status, 500);
    EXPECT_NE(missing.json().value("error", "").find("CallCenterMessage_Missing"), std::string::npos) << missing.body;
    EXPECT_NE(server_->logText().find("CC_MESSAGES_ERROR | "), std::string::npos);
    // The listing reads its tables in one statement, which fails as a whole when a table is
    // missing. The count route asks table by table and skips a failing one, so the same name gives
    // status 200 and 0 here.
    EXPECT_EQ(getJson("/api/callcenter/messages/count?table=CallCenterMessage_Missing")["count"], 0);
}

TEST_F(CCApi, ARowThatDoesNotScanIsSkippedLoggedAndStillCounted) {
    json body = getJson("/api/callcenter/messages?table=CallCenterMessage_Bad");
    EXPECT_EQ(body["messages"], json::array());
    // The total is counted by the database, which does not need the duration; the row fails only
    // when its duration is read as a number. That is why one message is counted and none is
    // listed.
    EXPECT_EQ(body["total"], 1);
    EXPECT_EQ(body["has_more"], false);
    std::string log = server_->logText();
    EXPECT_NE(log.find("CC_MESSAGES_SCAN_DROPPED | Dropped: 1 | First error: scan column Duration: "), std::string::npos)
        << log;
    // The search drops the row in the same way but logs it under its own label, so the log shows
    // which route met it.
    search(R"({"table":"CallCenterMessage_Bad"})");
    EXPECT_NE(server_->logText().find("CC_MESSAGES_SEARCH_SCAN_DROPPED | Dropped: 1"), std::string::npos);
}

TEST_F(CCApi, AnEmptySearchListsWhatTheListingLists) {
    json listed = getJson("/api/callcenter/messages");
    EXPECT_EQ(search("{}"), listed);
    // A fraction is cut off, not rounded: 20.9 gives pages of 20. The whole answers are compared,
    // so the echoed page and per_page must match as well as the messages.
    EXPECT_EQ(search(R"({"page":2,"per_page":20.9,"sort_by":"date","sort_order":"desc"})"),
              getJson("/api/callcenter/messages?page=2&per_page=20"));
}

TEST_F(CCApi, SearchBodiesThatAreNotObjectsAreRefused) {
    // Some of these do not parse at all, others are valid JSON of another kind, such as null or a
    // number. The client gets the same answer for both.
    for (const char* body : {"", "null", "[]", "\"x\"", "{", "12"}) {
        EXPECT_EQ(search(body, 400), json({{"error", "invalid request"}})) << body;
    }
}

TEST_F(CCApi, MembersOfAnotherTypeCountAsAbsentAndHugePagesAsPageOne) {
    // 1e300 does not fit in 64 bits, and converting such a double to an integer is undefined in
    // C++, so it has to be caught beforehand. It then counts as absent and gives the default 50,
    // not the maximum 500 that a readable large number gets. The numeric direction and phone add
    // no filter, so the total stays whole.
    json body = search(R"({"page":"2","per_page":1e300,"direction":1,"phone":5})");
    EXPECT_EQ(body["page"], 1);
    EXPECT_EQ(body["per_page"], 50);
    EXPECT_EQ(body["total"], count());
    body = search(R"({"page":1e300})");
    EXPECT_EQ(body["page"], 1);
    EXPECT_EQ(body["messages"].size(), 50u);
    // Large but within 64 bits, so the page is kept as sent, unlike 1e300 above, and is simply
    // empty.
    body = search(R"({"page":1000000000})");
    EXPECT_EQ(body["page"], 1000000000);
    EXPECT_EQ(body["messages"], json::array());
    EXPECT_EQ(body["has_more"], false);
}

TEST_F(CCApi, MalformedDatesAndTimesAreRefusedInPersian) {
    for (const char* member : {R"({"date_from":"2024/03/05"})", R"({"date_to":"1403-01-01x"})", R"({"from":"8"})",
                               R"({"to":"25:00"})"}) {
        json refusal = search(member, 400);
        std::string text = refusal.value("error", "");
        // Accepts either text for each member, as the check is that a Persian refusal reaches the
        // client over HTTP; RefusesDatesAndTimesOfAnotherShapeWithAPersianMessage pins which text
        // belongs to which field.
        EXPECT_TRUE(text == kBadDateMessage || text == kBadTimeMessage) << member << ": " << text;
    }
}

TEST_F(CCApi, FiltersNarrowTheMessagesAsAsked) {
    json all = search("{}");
    json notAnswered = search(R"({"is_not_answer":1,"per_page":500})");
    EXPECT_GT(notAnswered["total"].get<std::int64_t>(), 0);
    // Strictly fewer than all, so a filter that was silently ignored would fail here even if the
    // rows on the page happened to fit.
    EXPECT_LT(notAnswered["total"], all["total"]);
    for (const auto& m : notAnswered["messages"]) EXPECT_TRUE(m["is_not_answer"].get<bool>());
    EXPECT_EQ(search(R"({"is_not_answer":null})")["total"], all["total"]);

    // Direction and durations are sent as text, because numbers would count as absent. Both
    // duration limits are inclusive, so 60 and 120 themselves may appear.
    json incoming = search(R"({"direction":"0","min_duration":"60","max_duration":"120","per_page":500})");
    EXPECT_GT(incoming["total"].get<std::int64_t>(), 0);
    for (const auto& m : incoming["messages"]) {
        EXPECT_EQ(m["direction"], 0);
        EXPECT_GE(m["duration"].get<std::int64_t>(), 60);
        EXPECT_LE(m["duration"].get<std::int64_t>(), 120);
    }

    // The phone filter looks for the text anywhere in either number column. The demo has three
    // messages with a "<" in the caller's number, and the sign must come back unchanged in the
    // JSON.
    json markup = search(R"({"phone":"<"})");
    EXPECT_EQ(markup["total"], 3);
    for (const auto& m : markup["messages"]) EXPECT_NE(m["caller_id"].get<std::string>().find('<'), std::string::npos);

    std::string day = all["messages"][0]["start_date"];
    // The listing gives dates as eight digits while the search takes them only with dashes, so
    // "20240305" is turned into "2024-03-05". Using the newest message's own day keeps the test
    // free of a fixed date.
    std::string iso = day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
    // An end of "11:59" includes that whole minute, which is why times up to 115959 are allowed
    // below. The same day at both ends selects that one day.
    json morning = search(json{{"date_from", iso}, {"date_to", iso}, {"from", "00:00"}, {"to", "11:59"}, {"per_page", 500}}.dump());
    for (const auto& m : morning["messages"]) {
        EXPECT_EQ(m["start_date"], day);
        EXPECT_LE(m["start_time"].get<std::string>(), "115959");
    }
}

// The demo's messages of recorded calls mostly carry the recorder's match, and the same message
// without it finds that call on its line at its own time as a candidate; lines of calls nobody
// recorded find none.
TEST_F(CCApi, TheMappingRouteFindsTheMatchedCallOrCandidatesOrNothing) {
    json listing = getJson("/api/callcenter/messages?per_page=500");
    int exact = 0, none = 0;
    json matchedMessage;
    for (const auto& m : listing["messages"]) {
        // Sends the message back with the values the listing gave, as the route works from the
        // body and not from a message it looks up by id.
        json sent = {{"message_id", m["message_id"]}, {"co", m["co"]},           {"start_date", m["start_date"]},
                     {"start_time", m["start_time"]}, {"duration", m["duration"]}, {"direction", m["direction"]},
                     {"call_number", m["call_number"]}, {"caller_id", m["caller_id"]}, {"ext", m["ext"]},
                     {"is_not_answer", m["is_not_answer"]}, {"call_id", m["call_id"]}};
        auto answer = client_->postJson("/api/callcenter/map", sent.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
        json mapped = answer.json();
        ASSERT_EQ(mapped["window_seconds"], 120);
        const std::string match = mapped["match"];
        const json& calls = mapped["matched_calls"];
        if (match == "exact") {
            ++exact;
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0]["call_id"], m["call_id"]);
            EXPECT_EQ(calls[0]["candidate"], false);
            EXPECT_EQ(mapped["shifts"]["offset_seconds"], 0) << "the demo logs a recorded call at its own start";
            EXPECT_TRUE(mapped["shifts"]["recorder_time"] == calls[0]["call_datetime"]);
            // Keeps the message with its call for the second half of the test. The call is parked
            // under "matched", a member that is taken out again before the message is sent.
            matchedMessage = sent;
            matchedMessage["matched"] = calls[0];
        } else if (match == "candidates") {
            // In the demo a message that carries a call id always finds its call, so candidates
            // may only appear for messages without one.
            EXPECT_EQ(m["call_id"], "");
            std::int64_t previous = 0;
            for (const auto& call : calls) {
                EXPECT_EQ(call["candidate"], true);
                // The shift is signed, as a call may start before or after the message; both the
                // window of 120 seconds and the order go by its size alone.
                std::int64_t distance = std::abs(call["shift_seconds"].get<std::int64_t>());
                EXPECT_LE(distance, 120);
                EXPECT_GE(distance, previous) << "nearest first";
                previous = distance;
            }
            // The list is ordered by distance, so the offset and the recorder's time describe its
            // first call.
            EXPECT_EQ(mapped["shifts"]["offset_seconds"], calls[0]["shift_seconds"]);
            EXPECT_EQ(mapped["shifts"]["recorder_time"], calls[0]["call_datetime"]);
        } else {
            ++none;
            EXPECT_EQ(match, "none");
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(mapped["shifts"].is_null());
        }
    }
    // Ends the test when no message was matched, because the rest needs matchedMessage to hold
    // one.
    ASSERT_GT(exact, 0);
    EXPECT_GT(none, 0);

    // Without the recorder's match the message finds the same call as its nearest candidate.
    json matched = matchedMessage["matched"];
    // Removes the parked call, then blanks the call id, so that only the line, the start and the
    // numbers are left to find the call by.
    matchedMessage.erase("matched");
    matchedMessage["call_id"] = "";
    json found = json::parse(client_->postJson("/api/callcenter/map", matchedMessage.dump()).body);
    ASSERT_EQ(found["match"], "candidates") << found.dump();
    EXPECT_EQ(found["matched_calls"][0]["call_id"], matched["call_id"]);
    EXPECT_EQ(found["matched_calls"][0]["shift_seconds"], 0);
    EXPECT_EQ(found["matched_calls"][0]["candidate"], true);
    // On another line, or with other numbers, it does not.
    for (auto [key, value] : {std::pair{"co", "no such line"}, std::pair{"call_number", "0"}}) {
        json changed = matchedMessage;
        changed[key] = value;
        // A call fits when its dialled or calling number is one of the message's numbers. Changing
        // one alone could still find it through the other, so both are replaced.
        if (std::string(key) == "call_number") changed["caller_id"] = "1";
        json other = json::parse(client_->postJson("/api/callcenter/map", changed.dump()).body);
        // Other calls may still turn up as candidates, so the check is that this one is missing
        // and not that the list is empty.
        for (const auto& call : other["matched_calls"]) EXPECT_NE(call["call_id"], matched["call_id"]) << key;
    }

    for (const char* body : {"", "[]", "null", "not json"}) {
        auto refused = client_->postJson("/api/callcenter/map", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(refused.body, R"({"error":"invalid request"})") << body;
    }
    // An empty object is a valid request, unlike the bodies above. Without a call id, a line or a
    // start there is nothing to search by, so the answer is "none" with status 200.
    EXPECT_EQ(client_->postJson("/api/callcenter/map", "{}").body,
              R"({"match":"none","matched_calls":[],"shifts":null,"window_seconds":120})");
}

// Uses a new client that has not signed in. Each route has to answer 401 whatever the method, even
// where the body would be accepted from a signed-in user.
TEST_F(CCApi, EveryRouteNeedsASignedInUser) {
    HttpClient anonymous = server_->client();
    for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/callcenter/tables"}, {"GET", "/api/callcenter/messages"},
             {"GET", "/api/callcenter/messages/count"}, {"POST", "/api/callcenter/messages/search"},
             {"POST", "/api/callcenter/map"}}) {
        EXPECT_EQ(anonymous.request(method, path, "{}").status, 401) << path;
    }
}

TEST(CCApiWithoutMessageTables, TheListsAnswerEmptyAndTheTablesNull) {
    // Starts a server of its own, since the CCApi tests need the tables that are dropped here. The
    // extra table belongs to CCApi's prepare step alone, so dropping these two leaves no message
    // table.
    auto started = TestServer::start({.prepare = [](const std::string& dir) -> Status {
        auto db = openDemoDatabase(dir);
        if (!db) return db.error();
        for (const char* table : {"CallCenterMessage_1", "CallCenterMessage_2"}) {
            if (auto dropped = (*db)->exec(std::string("DROP TABLE ") + table, {}); !dropped) return dropped.error();
        }
        return {};
    }});
    ASSERT_TRUE(started.ok()) << started.error().message;
    HttpClient client = (*started)->client();
    ASSERT_TRUE(signIn(client, "admin"));

    // An installation without messages is not an error: the lists answer 200 with an empty array.
    // The tables route differs and gives null instead of an empty array, so its callers have to
    // handle both forms.
    const std::string empty = R"({"messages":[],"total":0,"page":1,"per_page":50,"has_more":false})";
    EXPECT_EQ(client.get("/api/callcenter/tables").body, R"({"tables":null})");
    EXPECT_EQ(client.get("/api/callcenter/messages").body, empty);
    EXPECT_EQ(client.get("/api/callcenter/messages/count").body, R"({"count":0})");
    EXPECT_EQ(client.postJson("/api/callcenter/messages/search", "{}").body, empty);
    // Page and per_page are clamped and echoed even when there is no table to read: -3 becomes 1
    // and 1000 becomes 500.
    EXPECT_EQ(client.get("/api/callcenter/messages?page=-3&per_page=1000").body,
              R"({"messages":[],"total":0,"page":1,"per_page":500,"has_more":false})");
}

}  // namespace
}  // namespace vakor::callcenter
