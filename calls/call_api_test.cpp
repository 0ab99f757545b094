// The call APIs against the real server over a demo installation: paging and its limits, the
// count-only form, the page past the end, the played mark and its table-name check, the newest
// calls, the table and server lists.
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "calls/call_tables.h"
#include "server/db/database.h"
#include "calls/testing/call_api_fixture.h"

namespace vakor::calls {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::TestServer;

class CallApi : public testing::CallApiTest<CallApi> {
protected:
    HttpResponse search(const json& body) { return client_->postJson("/api/search", body.dump()); }
    // Takes the body by value, so the added member does not reach the caller's filters. An answer
    // without a total gives -1, which no real count equals.
    std::int64_t countOnly(json body) {
        body["count_only"] = true;
        auto answer = search(body);
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().value("total", std::int64_t{-1});
    }
};

TEST_F(CallApi, EmptySearchAnswersTheNewestDeduplicatedCallsOfAllTables) {
    auto answer = search(json::object());
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Position 0 means the header starts with the type, so a charset may follow; a missing header
    // becomes empty text and fails.
    EXPECT_EQ(answer.header("Content-Type").value_or("").find("application/json"), 0u);
    // Keys in the documented order.
    auto body = nlohmann::ordered_json::parse(answer.body);
    // Only ordered_json keeps the keys as they stand in the text; the plain json type would sort
    // them by name and hide a wrong order.
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"filters", "page", "per_page", "total", "total_pages", "has_more", "calls"}));
    // Compared as text, so the order of the filters and the two sort defaults are checked along
    // with the empty values.
    EXPECT_EQ(body["filters"].dump(),
              R"({"phone":"","date_from":"","date_to":"","from":"","to":"","type":"","min_duration":"",)"
              R"("max_duration":"","server_id":"","sort_by":"date","sort_order":"desc"})");
    EXPECT_EQ(body["page"], 1);
    EXPECT_EQ(body["per_page"], 100);
    std::int64_t total = body["total"];
    EXPECT_EQ(total, countOnly(json::object()));
    // The checks below for a full page and for has_more hold only if there are more than 100
    // calls.
    EXPECT_GT(total, 100) << "the demo should hold more than one page";
    EXPECT_EQ(body["total_pages"], (total + 99) / 100);
    EXPECT_EQ(body["has_more"], true);
    ASSERT_EQ(body["calls"].size(), 100u);

    // Start, dialed number and caller together name a call here; two rows alike in these three
    // count as one call listed twice.
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    // Sorts after any text that begins with an earlier four-digit year, so the first call passes
    // the comparison.
    std::string previous = "9999";
    for (const auto& call : body["calls"]) {
        EXPECT_LE(call["call_datetime"].get<std::string>(), previous);
        previous = call["call_datetime"];
        auto key = std::make_tuple(call["call_datetime"].get<std::string>(), call["dialed_number"].get<std::string>(),
                                   call["caller_id"].get<std::string>());
        EXPECT_TRUE(seen.insert(key).second)
            << "a call listed twice: " << call.dump();
        EXPECT_EQ(call.size(), 14u);
    }
}

TEST_F(CallApi, PageAndPageSizeAreReadAsNumbersAndClamped) {
    struct Case {
        const char* body;
        int page, perPage;
    };
    // Fractions are cut off, so 2.9 gives 2 and 7.9 gives 7. Text is not taken as a number and
    // leaves the default. A page size of 0 or less falls back to 100 rather than to 1, while 1000
    // is held to 500. The page 1e300 is held to 1000000000, which still fits the int it is
    // compared with.
    for (const Case& c : {
             Case{R"({"page": 2.9})", 2, 100},
             Case{R"({"page": "3"})", 1, 100},
             Case{R"({"page": 0})", 1, 100},
             Case{R"({"page": -4})", 1, 100},
             Case{R"({"per_page": 1000})", 1, 500},
             Case{R"({"per_page": 0})", 1, 100},
             Case{R"({"per_page": -5})", 1, 100},
             Case{R"({"per_page": 7.9})", 1, 7},
             Case{R"({"per_page": "50"})", 1, 100},
             Case{R"({"page": 1e300, "per_page": 10})", 1000000000, 10},
         }) {
        auto answer = client_->postJson("/api/search", c.body);
        ASSERT_EQ(answer.status, 200) << c.body << answer.body;
        auto body = answer.json();
        EXPECT_EQ(body["page"], c.page) << c.body;
        EXPECT_EQ(body["per_page"], c.perPage) << c.body;
        // Only the first page has a size known from the total alone: the smaller of the page size
        // and the total, so 250 calls at 500 a page give 250.
        if (c.page == 1) {
            auto expected = std::min<std::int64_t>(c.perPage, body["total"].get<std::int64_t>());
            EXPECT_EQ(body["calls"].size(), static_cast<std::size_t>(expected)) << c.body;
        }
    }
}

TEST_F(CallApi, PageTwoFollowsPageOne) {
    auto first = search({{"per_page", 30}}).json();
    // 2.9 is read as page 2, so these are rows 31 to 60 of the search.
    auto second = search({{"per_page", 30}, {"page", 2.9}}).json();
    auto both = search({{"per_page", 60}}).json();
    // Fatal, because the loop below indexes this list up to 59.
    ASSERT_EQ(both["calls"].size(), 60u);
    // Ties on the start time may come in either order, so compare the start times.
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(first["calls"][i]["call_datetime"], both["calls"][i]["call_datetime"]);
        EXPECT_EQ(second["calls"][i]["call_datetime"], both["calls"][30 + i]["call_datetime"]);
    }
}

TEST_F(CallApi, LastPageAndThePagePastTheEnd) {
    std::int64_t total = countOnly(json::object());
    // Rounded up: 250 calls give (250 + 99) / 100 = 3 pages, and the last one holds 250 - 200 =
    // 50. With exactly 300 calls the last page is full.
    std::int64_t lastPage = (total + 99) / 100;
    auto last = search({{"page", lastPage}}).json();
    EXPECT_EQ(last["calls"].size(), static_cast<std::size_t>(total - (lastPage - 1) * 100));
    EXPECT_EQ(last["total"], total);
    EXPECT_EQ(last["total_pages"], lastPage);
    EXPECT_EQ(last["has_more"], false);

    // The total comes from the page's own rows: past the end it is 0, while count_only still
    // gives the true number.
    auto past = search({{"page", lastPage + 1}});
    ASSERT_EQ(past.status, 200);
    EXPECT_EQ(past.json()["calls"], json::array());
    EXPECT_EQ(past.json()["total"], 0);
    EXPECT_EQ(past.json()["total_pages"], 0);
    EXPECT_EQ(past.json()["has_more"], false);
    // The page member is still in this body, so the count has to ignore it.
    EXPECT_EQ(countOnly({{"page", lastPage + 1}}), total);
}

TEST_F(CallApi, CountOnlyMustBeTheBooleanTrue) {
    auto counted = search({{"count_only", true}});
    ASSERT_EQ(counted.status, 200);
    // The expected text is built from the answer's own number, so this checks that total is the
    // only member, whatever the demo holds.
    EXPECT_EQ(counted.body, R"({"total":)" + std::to_string(counted.json()["total"].get<std::int64_t>()) + "}");
    // The text "true" is not the boolean, so this is answered as a normal search with its calls.
    auto normal = search({{"count_only", "true"}});
    ASSERT_EQ(normal.status, 200);
    EXPECT_TRUE(normal.json().contains("calls"));
    EXPECT_TRUE(server_->logText().find("SEARCH_COUNT | Total: ") != std::string::npos);
}

TEST_F(CallApi, FiltersNarrowTheSearchAndTheCountAgrees) {
    // The largest page size lets one answer show as many matching calls as possible to the loop
    // below.
    json filters = {{"type", "incoming"}, {"min_duration", "30"}, {"sort_by", "duration"}, {"sort_order", "asc"},
                    {"per_page", 500}};
    auto answer = search(filters);
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto body = answer.json();
    // The same body goes to both, so the sort and page size it carries must not change the count.
    EXPECT_EQ(body["total"], countOnly(filters));
    std::int64_t previous = 0;
    for (const auto& call : body["calls"]) {
        EXPECT_EQ(call["call_type"], "Incoming");
        EXPECT_GE(call["duration_sec"].get<std::int64_t>(), 30);
        // Never smaller than the call before, which is what an ascending sort with ties allows.
        EXPECT_GE(call["duration_sec"].get<std::int64_t>(), previous);
        previous = call["duration_sec"];
    }
    // Filters that were not sent still appear in the log line: the phone as nothing after its
    // equals sign, the dates as a dash.
    EXPECT_NE(server_->logText().find("SEARCH | Page: 1/500 | Filters: phone=, date=-, type=incoming"),
              std::string::npos);
}

// The calls page asks for its rows first: a total not yet kept is left to the count-only search,
// the rows are those of the search with its total, and once counted the total is kept and comes
// with the rows (never for the played mark, whose totals are not kept). Each case's filters are
// its own, so no other test of the suite has counted them.
TEST_F(CallApi, ADeferredTotalFollowsFromTheCountAndIsThenKept) {
    struct Case {
        const char* name;
        json filters;
        // Whether a second deferred search is expected to find the total already there.
        bool kept;
    };
    const Case cases[] = {
        {"by date", {{"min_duration", "7"}}, true},
        {"by duration", {{"min_duration", "8"}, {"sort_by", "duration"}, {"sort_order", "asc"}}, true},
        {"by the played mark", {{"played", false}, {"min_duration", "9"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json deferredBody = c.filters;
        // The deferred search must be the first with these filters: a count before it would leave
        // a total to answer with, and the pending form would not appear.
        deferredBody["defer_total"] = true;
        deferredBody["per_page"] = 50;
        auto first = search(deferredBody);
        ASSERT_EQ(first.status, 200) << first.body;
        auto deferred = nlohmann::ordered_json::parse(first.body);
        std::vector<std::string> keys;
        for (const auto& item : deferred.items()) keys.push_back(item.key());
        // Same keys as a normal answer, with total_pending added just before the calls.
        EXPECT_EQ(keys, (std::vector<std::string>{"filters", "page", "per_page", "total", "total_pages", "has_more",
                                                  "total_pending", "calls"}));
        EXPECT_TRUE(deferred["total"].is_null());
        EXPECT_TRUE(deferred["total_pages"].is_null());
        EXPECT_EQ(deferred["total_pending"], true);
        // Known without the total, so the page can offer a next page while the count is still
        // pending.
        EXPECT_EQ(deferred["has_more"], true);
        ASSERT_EQ(deferred["calls"].size(), 50u);

        json plainBody = c.filters;
        plainBody["per_page"] = 50;
        auto plain = search(plainBody).json();
        // Converted to plain json so that both sides have one type; the order of the members
        // within a call then plays no part.
        EXPECT_EQ(json(deferred["calls"]), plain["calls"]);
        EXPECT_EQ(countOnly(c.filters), plain["total"]);

        auto again = search(deferredBody).json();
        // The searches above have counted by now, so a kept total comes with the rows and the
        // pending mark is gone. For the played mark the answer is pending again.
        EXPECT_EQ(again.contains("total_pending"), !c.kept);
        if (c.kept) {
            EXPECT_EQ(again["total"], plain["total"]);
            EXPECT_EQ(again["total_pages"], plain["total_pages"]);
        }
        EXPECT_EQ(again["calls"], plain["calls"]);
    }
    EXPECT_NE(server_->logText().find("SEARCH_RESULT | Total: pending | Returned: 50"), std::string::npos);
}

// Each page's log line names the plan that read it and where its total came from. Each case's
// filters are its own, so no other test has kept their total.
TEST_F(CallApi, EachSearchLogsItsPlanAndTheSourceOfItsTotal) {
    struct Case {
        const char* name;
        json body;
        const char* logged;
    };
    // The two cases with min_duration 4 must stay in this order. The first is not deferred and
    // leaves its total kept, so the second, though deferred, logs kept; the case with min_duration
    // 3 has no earlier count and logs pending.
    const Case cases[] = {
        // Each table's best 1,500 rows name more calls than one statement takes.
        {"deep by duration", {{"min_duration", "1"}, {"sort_by", "duration"}, {"per_page", 500}, {"page", 3}},
         "plan=whole_union | total=counted"},
        {"by duration", {{"min_duration", "2"}, {"sort_by", "duration"}}, "plan=best_rows | total=kept"},
        {"by date, total asked apart", {{"min_duration", "3"}, {"defer_total", true}},
         "plan=start_limited | total=pending"},
        {"by date", {{"min_duration", "4"}}, "plan=start_limited | total=kept"},
        {"by date, total asked apart again", {{"min_duration", "4"}, {"defer_total", true}},
         "plan=start_limited | total=kept"},
        {"by the played mark", {{"min_duration", "5"}, {"played", false}}, "plan=start_limited | total=counted"},
    };
    for (const auto& c : cases) {
        auto answer = search(c.body);
        ASSERT_EQ(answer.status, 200) << c.name << ": " << answer.body;
        std::string log = server_->logText();
        // The log grows over the whole run, so the last such line is taken as the one of the
        // search just answered.
        auto line = log.rfind("SEARCH_RESULT | ");
        ASSERT_NE(line, std::string::npos) << c.name;
        // From the marker up to the line break, so that text of other log lines cannot satisfy the
        // check.
        std::string last = log.substr(line, log.find('\n', line) - line);
        // The number of calls in the answer and the expected plan are joined into one text, so
        // both must stand side by side on the same line.
        EXPECT_NE(last.find(std::string("Returned: ") + std::to_string(answer.json()["calls"].size()) + " | " + c.logged),
                  std::string::npos)
            << c.name << ": " << last;
    }
}

// When the page itself tells the total (nothing matches, or the page is past the end), the total
// comes with it even when deferred.
TEST_F(CallApi, ADeferredSearchThatTellsItsOwnTotalAnswersIt) {
    // The first body matches no call at all. The second has a page far past the end, where the
    // total is 0 by the rule for such pages, whatever the filter would match.
    for (const json& body : {json{{"phone", "no such number"}, {"defer_total", true}},
                             json{{"min_duration", "6"}, {"page", 1000000}, {"defer_total", true}}}) {
        auto answer = search(body);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_FALSE(answer.json().contains("total_pending")) << body;
        EXPECT_EQ(answer.json()["total"], 0) << body;
        EXPECT_EQ(answer.json()["calls"], json::array()) << body;
    }
}

TEST_F(CallApi, BodiesThatAreNotJsonObjectsAreRefused) {
    // Nothing, JSON that is cut short, and two values that are valid JSON but not objects. They
    // are posted directly because search() can only send well-formed JSON.
    for (const char* body : {"", "{", "[1,2]", "\"text\""}) {
        auto answer = client_->postJson("/api/search", body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, R"({"error":"invalid request"})") << body;
    }
}

TEST_F(CallApi, LatestReadsTheLastTableNewestFirst) {
    auto tables = client_->get("/api/tables").json()["tables"];
    ASSERT_FALSE(tables.empty());
    auto page1 = client_->get("/api/latest").json();
    // The last name in the table list is the table that the newest calls are read from.
    EXPECT_EQ(page1["table"], tables.back());
    // Fatal, because the comparison with the second half-page below reads entries 50 to 99 of this
    // list.
    ASSERT_EQ(page1["calls"].size(), 100u) << "the demo's last table should hold more than 100 calls";
    for (const auto& call : page1["calls"]) EXPECT_EQ(call["table"], tables.back());

    auto abc = client_->get("/api/latest?page=abc").json();
    EXPECT_EQ(abc["calls"], page1["calls"]);  // an unreadable page gives offset 0

    auto half = client_->get("/api/latest?page=2&per_page=50").json();
    ASSERT_EQ(half["calls"].size(), 50u);
    // Rows 51 to 100 are on this page, so this needs at least one call more than 100 in the table.
    EXPECT_EQ(half["has_more"], true);
    for (std::size_t i = 0; i < 50; ++i) {
        // Only start times are compared, so calls that start together may come in either order.
        EXPECT_EQ(half["calls"][i]["call_datetime"], page1["calls"][50 + i]["call_datetime"]);
    }
    auto capped = client_->get("/api/latest?per_page=900").json();
    // The cap is 500, but the table may hold fewer calls, so no exact number is expected.
    EXPECT_LE(capped["calls"].size(), 500u);
    EXPECT_NE(server_->logText().find("LATEST_RESULT | Table: " + tables.back().get<std::string>() + " | Calls: 100 | HasMore: "),
              std::string::npos);
}

TEST_F(CallApi, TablesAndServers) {
    auto tables = client_->get("/api/tables");
    ASSERT_EQ(tables.status, 200);
    // The conversion throws when tables is null, so this test also needs at least one call table
    // in the demo.
    std::vector<std::string> names = tables.json()["tables"];
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    for (const auto& name : names) EXPECT_EQ(name.rfind("OfflineCallInfo", 0), 0u) << name;

    auto servers = client_->get("/api/servers");
    ASSERT_EQ(servers.status, 200);
    auto list = servers.json()["servers"];
    ASSERT_FALSE(list.empty());
    for (const auto& server : list) {
        EXPECT_TRUE(server["id"].is_number_integer());
        EXPECT_TRUE(server["name"].is_string());
    }
}

TEST_F(CallApi, MarkPlayedChecksTheTableNameAndTrims) {
    // The bare prefix without a number, another table, a valid name with SQL added, and nothing.
    // The call id "x" is no valid id either, so these answers also show that the table name is
    // checked before the id.
    for (const char* table : {"OfflineCallInfo", "Users", "OfflineCallInfo1; DROP TABLE Users", ""}) {
        auto answer = client_->postJson("/api/played", json{{"call_id", "x"}, {"table", table}}.dump());
        EXPECT_EQ(answer.status, 400) << table;
        EXPECT_EQ(answer.body, R"({"error":"invalid table name"})") << table;
    }
    // The last body is a JSON object with a valid table name, but its call_id is a number, and
    // that counts as an invalid request rather than an invalid id.
    for (const char* body : {"", "{", R"({"call_id": 5, "table": "OfflineCallInfo1"})"}) {
        auto answer = client_->postJson("/api/played", body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, R"({"error":"invalid request"})") << body;
    }

    // Asks for the largest page, to have the best chance of finding a call not played yet.
    json unplayed = testing::firstUnplayedCall(client_->get("/api/latest?per_page=500").json());
    ASSERT_FALSE(unplayed.is_null()) << "the demo's last table should hold an unplayed call";
    std::string table = unplayed["table"];
    std::string callId = unplayed["call_id"];
    // Spaces and a tab surround both values; the log line checked below must show them trimmed.
    auto marked = client_->postJson("/api/played",
                                    json{{"call_id", "  " + callId + " "}, {"table", " " + table + "\t"}}.dump());
    ASSERT_EQ(marked.status, 200) << marked.body;
    EXPECT_EQ(marked.body, R"({"ok":true})");
    EXPECT_NE(server_->logText().find("MARK_PLAYED | CallID: " + callId + " | Table: " + table), std::string::npos);

    auto again = client_->get("/api/latest?per_page=500").json();
    // Without this flag the loop would pass even if the marked call were not in the list.
    bool found = false;
    for (const auto& call : again["calls"]) {
        if (call["call_id"] == callId) {
            found = true;
            EXPECT_EQ(call["played"], true);
        }
    }
    EXPECT_TRUE(found);
}

// An id that is no GUID is refused before any statement, as SQL Server would fail to convert
// it; an id in capitals is the same call.
TEST_F(CallApi, MarkPlayedRefusesAMalformedCallId) {
    auto latest = client_->get("/api/latest?per_page=500").json();
    json unplayed;
    for (const auto& call : latest["calls"]) {
        // Each match replaces the one before, so the last one stays: the oldest unplayed call on
        // the page, and not the page's first call.
        if (!call["played"].get<bool>() && call["call_id"] != latest["calls"][0]["call_id"]) unplayed = call;
    }
    ASSERT_FALSE(unplayed.is_null()) << "the demo's last table should hold an unplayed call";
    std::string table = unplayed["table"];
    std::string callId = unplayed["call_id"];
    std::string cut = callId.substr(0, 35), dashless = callId;
    dashless.erase(std::remove(dashless.begin(), dashless.end(), '-'), dashless.end());
    // One character short, the right length with a letter that is not a hex digit, no dashes,
    // braces around it, one character too many, and a space in place of the first dash. Each
    // differs from a real id in one way, so a looser check would let one of them through.
    for (const std::string& bad : {std::string("not-a-guid"), std::string(""), cut, cut + "g", dashless, "{" + callId + "}",
                                   callId + "0", callId.substr(0, 8) + " " + callId.substr(9)}) {
        auto answer = client_->postJson("/api/played", json{{"call_id", bad}, {"table", table}}.dump());
        EXPECT_EQ(answer.status, 400) << bad;
        EXPECT_EQ(answer.body, R"({"error":"invalid call id"})") << bad;
    }
    std::string upper = callId;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto marked = client_->postJson("/api/played", json{{"call_id", upper}, {"table", table}}.dump());
    ASSERT_EQ(marked.status, 200) << marked.body;
    bool found = false;
    auto again = client_->get("/api/latest?per_page=500").json();
    for (const auto& call : again["calls"]) {
        // Compared with the id as first listed, so marking by the id in capitals must have changed
        // that same row.
        if (call["call_id"] != callId) continue;
        found = true;
        EXPECT_EQ(call["played"], true);
    }
    EXPECT_TRUE(found);
}

TEST_F(CallApi, EveryCallApiNeedsASignedInUser) {
    // A new client that has not signed in, unlike client_.
    HttpClient anonymous = server_->client();
    for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/api/search"}, {"GET", "/api/latest"}, {"GET", "/api/tables"},
             {"GET", "/api/servers"}, {"GET", "/api/channels"}, {"POST", "/api/played"}}) {
        // The empty object would be an invalid request for the played mark, so 401 there shows
        // that the sign-in is checked before the body.
        EXPECT_EQ(anonymous.request(method, path, "{}").status, 401) << path;
    }
}

// The demo installation's database, for a test that changes it before its server starts.
Result<std::shared_ptr<db::Database>> openDemoDatabase(const std::string& dir) {
    db::ConnectionSettings settings;
    // Has to name the same database file that the server opens afterwards, or the changes made
    // through it would not show in the answers.
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    auto db = db::Database::open(settings);
    if (!db.ok()) return wrap("open demo database", db.error());
    return db;
}

// The channel filter's list: every channel with a name, in ChannelID order whatever the rows'
// order, names trimmed, a channel without a name (NULL) left out.
TEST(CallApiChannels, ListsNamedChannelsInIdOrderTrimmed) {
    auto started = TestServer::start({.prepare = [](const std::string& dir) -> Status {
        auto db = openDemoDatabase(dir);
        if (!db.ok()) return db.error();
        // The demo channels up to 3 are kept, with a padded name for 2 and none for 3. Channel 40
        // is inserted before channel 0, so a list in the order of insertion would fail.
        for (const char* sql : {"DELETE FROM OfflineChannel WHERE ChannelID > 3",
                                "UPDATE OfflineChannel SET Name = '  Front desk \t' WHERE ChannelID = 2",
                                "UPDATE OfflineChannel SET Name = NULL WHERE ChannelID = 3",
                                "INSERT INTO OfflineChannel (ChannelID, Name) VALUES (40, 'فروش')",
                                "INSERT INTO OfflineChannel (ChannelID, Name) VALUES (0, 'Zero')"}) {
            auto done = (*db)->exec(sql, {});
            // The first statement that fails stops the preparation, and its SQL goes into the
            // error to tell which one it was.
            if (!done.ok()) return wrap(sql, done.error());
        }
        return {};
    }});
    ASSERT_TRUE(started.ok()) << started.error().message;
    HttpClient client = (*started)->client();
    ASSERT_TRUE(vakor::testing::signIn(client, "admin"));

    auto answer = client.get("/api/channels");
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto channels = answer.json()["channels"];
    // Fatal, because the checks below index the list; channel 3 has lost its name and must not be
    // counted.
    ASSERT_EQ(channels.size(), 4u) << answer.body;
    std::vector<std::int64_t> ids;
    for (const auto& channel : channels) ids.push_back(channel["id"]);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2, 40}));
    EXPECT_EQ(channels[0]["name"], "Zero");
    // Channel 1 keeps the name the demo gave it, so only its presence is checked.
    EXPECT_FALSE(channels[1]["name"].get<std::string>().empty());
    EXPECT_EQ(channels[2]["name"], "Front desk");
    EXPECT_EQ(channels[3]["name"], "فروش");
}

// A recorder database whose call tables are gone: the lists answer empty, not an error.
TEST(CallApiWithoutCallTables, ListsAnswerEmpty) {
    auto started = TestServer::start({.prepare = [](const std::string& dir) -> Status {
        auto db = openDemoDatabase(dir);
        if (!db.ok()) return db.error();
        auto tables = discoverTables(**db);
        if (!tables.ok()) return tables.error();
        for (const auto& table : *tables) {
            // A table name cannot be passed as a statement parameter, so it is joined into the
            // text in brackets.
            auto dropped = (*db)->exec("DROP TABLE [" + table + "]", {});
            if (!dropped.ok()) return wrap("drop " + table, dropped.error());
        }
        return {};
    }});
    ASSERT_TRUE(started.ok()) << started.error().message;
    HttpClient client = (*started)->client();
    ASSERT_TRUE(vakor::testing::signIn(client, "admin"));

    // Without tables this list is null rather than an empty array, while the calls below are an
    // empty array; a reader of the answers has to take both.
    EXPECT_EQ(client.get("/api/tables").body, R"({"tables":null})");
    EXPECT_EQ(client.get("/api/latest").body, R"({"calls":[],"table":"","has_more":false})");
    auto search = client.postJson("/api/search", "{}");
    ASSERT_EQ(search.status, 200) << search.body;
    // The search still answers 200 with its usual members, and the count-only form below gives 0
    // in the same way.
    EXPECT_EQ(search.json()["calls"], json::array());
    EXPECT_EQ(search.json()["total"], 0);
    EXPECT_EQ(client.postJson("/api/search", R"({"count_only":true})").body, R"({"total":0})");
}

}  // namespace
}  // namespace vakor::calls
