// The call search, count and discovery on a real SQLite database built from the schema: the
// statements of the builder must run on the embedded engine with the meaning they have on SQL
// Server (text parameters against numbers, the date-time column, window functions, paging).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/latest_page.h"
#include "server/db/testing/test_database.h"

namespace vakor::calls {
namespace {

using db::testing::TestDatabase;

// One row for store(), filled by position in braces: the order of the fields is part of how the
// tests use it, and a call that leaves off the tail gets the defaults below. Type, duration, card
// and channel are db::Param, so a test can pass db::Null{} for them; start is a plain integer and
// cannot be NULL.
struct StoredCall {
    std::string table;
    std::int64_t start;  // yyyyMMddHHmmss
    std::string dialed, caller;
    std::string callId;
    db::Param type = std::string("Incoming_Call");
    db::Param duration = std::int64_t{30};
    db::Param card = std::int64_t{1};
    db::Param channel = std::int64_t{1};
    std::int64_t server = 1;
};

// Inserts one row with Played set to 0. It returns void because ASSERT_TRUE needs that, and no
// PhoneBookName is written, which is why the record test expects an empty one.
void store(TestDatabase& t, const StoredCall& c) {
    // A table name cannot be a bound parameter, so it is joined into the text; every other value
    // except Played is bound in the order of the column list.
    auto done = t.db().exec("INSERT INTO [" + c.table +
                                "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, "
                                "CardID, ChannelID, RecordServerID, Played) VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, "
                                "@p8, @p9, 0)",
                            {c.callId, c.start, c.duration, c.dialed, c.caller, c.type, c.card, c.channel, c.server});
    // A failure here ends store() alone, not the test that called it: the test goes on with the
    // row absent, so this message is the first to look at.
    ASSERT_TRUE(done.ok()) << done.error().message;
}

// A well-formed GUID whose last group is n padded to 12 digits: guid(7) ends in 000000000007. The
// 36 characters and the terminator fit in the buffer.
std::string guid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// `count` calls one minute apart from 2024-03-20 08:00, alternating two numbers.
void storeMany(TestDatabase& t, const std::string& table, int count) {
    // Ids run from guid(0) to guid(count - 1). The hour grows with i, so the starts remain real
    // times up to 960 calls; the next one would get hour 24.
    for (int i = 0; i < count; ++i) {
        // Hours and minutes are split so that no minute reaches 60: i = 249 gives hour 8 + 4 and
        // minute 9, stored as 20240320120900.
        std::int64_t start = 20240320000000 + (8 + i / 60) * 10000 + (i % 60) * 100;
        // The dialled number differs for each i, so no two of these rows can be taken for the same
        // call.
        store(t, {table, start, "0912" + std::to_string(1000000 + i), "021" + std::to_string(i % 2), guid(i)});
    }
}

// Keeps the order of the calls, so that a comparison with a list checks the sorting as well as the
// selection.
std::vector<std::string> callIds(const std::vector<CallRecord>& calls) {
    std::vector<std::string> ids;
    for (const auto& call : calls) ids.push_back(call.callId);
    return ids;
}

// A fresh test database already holds OfflineCallInfo, so it has to be dropped to reach the state
// without call tables.
TEST(DiscoverTables, ANoCallTableDatabaseGivesAnEmptyListAndNoError) {
    TestDatabase t;
    ASSERT_TRUE(t.run("DROP TABLE OfflineCallInfo;").ok());
    auto tables = discoverTables(t.db());
    ASSERT_TRUE(tables.ok()) << tables.error().message;
    EXPECT_TRUE(tables->empty());

    // With no table to read from, both the search and the count must succeed with nothing found
    // instead of reporting a failed statement.
    auto page = searchTables(t.db(), 1, 100, {});
    ASSERT_TRUE(page.ok()) << page.error().message;
    EXPECT_TRUE(page->calls.empty());
    EXPECT_EQ(page->total, 0);
    auto count = countCalls(t.db(), {});
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(*count, 0);
}

// The expected order compares names character by character, not by their numbers:
// OfflineCallInfo10 comes before OfflineCallInfo2 because '1' sorts before '2', and the name with
// an underscore comes last.
TEST(DiscoverTables, FindsBaseTablesByPrefixInCollationOrder) {
    TestDatabase t;
    for (const char* name : {"OfflineCallInfo2", "OfflineCallInfo10", "OfflineCallInfo_Archive"}) {
        ASSERT_TRUE(t.addCallTable(name).ok());
    }
    // Two names that must be left out: the view has the right prefix but is no base table, and
    // OfflineChannelCopy is a table without the prefix.
    ASSERT_TRUE(t.run("CREATE VIEW OfflineCallInfoView AS SELECT * FROM OfflineCallInfo;"
                      "CREATE TABLE OfflineChannelCopy (ChannelID INT);")
                    .ok());
    auto tables = discoverTables(t.db());
    ASSERT_TRUE(tables.ok()) << tables.error().message;
    EXPECT_EQ(*tables, (std::vector<std::string>{"OfflineCallInfo", "OfflineCallInfo10", "OfflineCallInfo2",
                                                 "OfflineCallInfo_Archive"}));
}

// Which copy survives matters to callers, because the returned table and call id are the pair by
// which a call is later addressed.
TEST(SearchTables, TheSameCallInTwoTablesIsReturnedOnceFromTheTableThatSortsFirst) {
    TestDatabase t;
    // B is created before A and filled before it, so A can win only by its name, not by the order
    // of creation or insertion.
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_B").ok());
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_A").ok());
    // The copy in B is stored first and has its own call id: only start, dialled and calling
    // number make two rows one call.
    store(t, {"OfflineCallInfo_B", 20240320101010, "09120000001", "02100000001", guid(2)});
    store(t, {"OfflineCallInfo_A", 20240320101010, "09120000001", "02100000001", guid(1)});
    // A call one second later is another call.
    store(t, {"OfflineCallInfo_B", 20240320101011, "09120000001", "02100000001", guid(3)});

    auto page = searchTables(t.db(), 1, 100, {});
    ASSERT_TRUE(page.ok()) << page.error().message;
    ASSERT_EQ(page->calls.size(), 2u);
    EXPECT_EQ(page->total, 2);
    // Newest first puts the call of 10:10:11 at index 0, so the call stored twice, at 10:10:10, is
    // at index 1.
    EXPECT_EQ(page->calls[1].table, "OfflineCallInfo_A");
    EXPECT_EQ(page->calls[1].callId, guid(1));
    EXPECT_EQ(page->calls[0].table, "OfflineCallInfo_B");
    // Three rows are stored but two calls are counted: the count has to drop the same duplicates
    // as the search, or the two totals would disagree.
    EXPECT_EQ(*countCalls(t.db(), {}), 2);

    // Under a filter too.
    SearchFilters minute;
    // The same minute at both ends covers all its seconds, so 10:10:10 and 10:10:11 both match and
    // the duplicate still has to be dropped.
    minute.fromTime = minute.toTime = "10:10";
    auto filtered = searchTables(t.db(), 1, 100, minute);
    ASSERT_TRUE(filtered.ok()) << filtered.error().message;
    EXPECT_EQ(filtered->calls.size(), 2u);
    EXPECT_EQ(*countCalls(t.db(), minute), 2);
}

TEST(SearchTables, APagePastTheEndHasNoCallsAndTotalZeroWhileTheCountKnowsBetter) {
    TestDatabase t;
    storeMany(t, "OfflineCallInfo", 250);
    struct Case {
        std::int64_t page;
        std::size_t calls;
        std::int64_t total;
    };
    // 250 calls at 100 a page leave 50 for page 3. Page 4 has no rows and reports a total of 0, so
    // a caller must not read that 0 as an empty search; countCalls still gives 250 below.
    for (const Case& c : {Case{1, 100, 250}, Case{3, 50, 250}, Case{4, 0, 0}}) {
        auto page = searchTables(t.db(), c.page, 100, {});
        ASSERT_TRUE(page.ok()) << page.error().message;
        EXPECT_EQ(page->calls.size(), c.calls) << "page " << c.page;
        EXPECT_EQ(page->total, c.total) << "page " << c.page;
    }
    EXPECT_EQ(*countCalls(t.db(), {}), 250);
    // Every call once over the pages, in order.
    std::set<std::string> seen;
    for (std::int64_t p = 1; p <= 3; ++p) {
        // insert().second is false for an id seen before, so a call repeated on a later page fails
        // here, while the size check after the loop finds a call that was skipped. callIds returns
        // its own vector, so the loop does not depend on the search result, which is gone once the
        // range is set up.
        for (const auto& id : callIds(searchTables(t.db(), p, 100, {})->calls)) EXPECT_TRUE(seen.insert(id).second);
    }
    EXPECT_EQ(seen.size(), 250u);
    // A page size of 0 answers every call.
    EXPECT_EQ(searchTables(t.db(), 1, 0, {})->calls.size(), 250u);
}

// The total counts rows that the page cannot list, so it may be larger than the number of calls
// gathered over all pages.
TEST(SearchTables, RowsWithoutAnIdAreLeftOutButCountedAndRowsWithoutATypeListed) {
    TestDatabase t;
    store(t, {"OfflineCallInfo", 20240320080000, "1", "2", guid(1)});
    store(t, {"OfflineCallInfo", 20240320080100, "1", "2", guid(2), db::Null{}});
    // callId is text and cannot carry NULL, so the row is stored with an empty id and then set to
    // NULL, found again by its start.
    StoredCall noId{"OfflineCallInfo", 20240320080200, "1", "2", ""};
    store(t, noId);
    ASSERT_TRUE(t.run("UPDATE OfflineCallInfo SET CallID = NULL WHERE GregorianStartSaveDateTime = 20240320080200;").ok());

    // Sorting by type puts the NULL type into the sort column itself, where the row must be
    // neither lost nor moved out of the list.
    for (const char* sortBy : {"date", "type"}) {
        for (const char* order : {"desc", "asc"}) {
            SearchFilters f;
            f.sortBy = sortBy;
            f.sortOrder = order;
            auto page = searchTables(t.db(), 1, 100, f);
            ASSERT_TRUE(page.ok()) << page.error().message;
            std::set<std::string> ids;
            for (const auto& call : page->calls) ids.insert(call.callId);
            EXPECT_EQ(ids, (std::set<std::string>{guid(1), guid(2)})) << sortBy << " " << order;
            EXPECT_EQ(page->total, 3);
            // A NULL type becomes an empty string, and the stored Incoming_Call is given without
            // its suffix.
            for (const auto& call : page->calls) EXPECT_EQ(call.callType, call.callId == guid(2) ? "" : "Incoming");
        }
    }
    EXPECT_EQ(*countCalls(t.db(), {}), 3);
}

// A recorder may leave a call's start empty or store a number that is no date and time: the call
// is listed with an empty start time wherever its order puts it, on every page, sorted either way.
TEST(SearchTables, CallsWithoutAStartTimeAreListedWithAnEmptyOne) {
    TestDatabase t;
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());
    // These become guid(1) to guid(6): four real starts, then one number a digit short and one
    // with an impossible month. Both are non-NULL, so they sort as numbers although they cannot be
    // shown as dates.
    const std::int64_t starts[] = {20240320080000, 20240320080100, 20240320080200, 20240320080300,
                                   2024032008040 /* 13 digits */, 20241320080500 /* month 13 */};
    int n = 0;
    for (std::int64_t start : starts) store(t, {"OfflineCallInfo_1403", start, "1", "2", guid(++n)});
    // The 0 is only a placeholder, since start cannot be NULL; the updates below replace it in
    // guid(7) and guid(8). The second update needs no condition because its table holds that
    // single row.
    store(t, {"OfflineCallInfo_1403", 0, "1", "2", guid(++n)});
    store(t, {"OfflineCallInfo", 0, "3", "4", guid(++n)});
    ASSERT_TRUE(t.run("UPDATE OfflineCallInfo_1403 SET GregorianStartSaveDateTime = NULL WHERE CallID = '" + guid(7) +
                      "'; UPDATE OfflineCallInfo SET GregorianStartSaveDateTime = NULL;").ok());
    const std::set<std::string> undated = {guid(5), guid(6), guid(7), guid(8)};

    for (const char* sortBy : {"date", "duration", "caller"}) {
        for (const char* order : {"desc", "asc"}) {
            SearchFilters f;
            f.sortBy = sortBy;
            f.sortOrder = order;
            std::string label = std::string(sortBy) + " " + order;
            for (std::int64_t perPage : {1, 2, 3, 8}) {
                std::vector<std::string> seen;
                // The division rounds up to the last page that has calls: 3 a page gives 10 / 3 =
                // 3 pages, 8 a page gives 15 / 8 = 1. Going further would meet the total of 0 of a
                // page past the end.
                for (std::int64_t page = 1; page <= (8 + perPage - 1) / perPage; ++page) {
                    auto answer = searchTables(t.db(), page, perPage, f);
                    ASSERT_TRUE(answer.ok()) << label << " page " << page << ": " << answer.error().message;
                    EXPECT_EQ(answer->total, 8) << label << " page " << page;
                    for (const auto& call : answer->calls) {
                        seen.push_back(call.callId);
                        bool empty = undated.count(call.callId) > 0;
                        EXPECT_EQ(call.callDatetime.empty(), empty) << label << " " << call.callId;
                        EXPECT_EQ(call.callDatetimeJalali.empty(), empty) << label << " " << call.callId;
                    }
                }
                std::sort(seen.begin(), seen.end());
                // Both sizes are needed: one call given twice and another missed would still make
                // 8 ids, but only 7 different ones.
                EXPECT_EQ(seen.size(), 8u) << label << " at " << perPage << " a page";
                EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 8u) << label << " at " << perPage;
            }
        }
    }
    // Oldest first, the calls without a start come first; newest first, last.
    SearchFilters oldest;
    oldest.sortOrder = "asc";
    auto first = searchTables(t.db(), 1, 2, oldest);
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_EQ(first->calls.size(), 2u);
    // Compared as a set because both starts are NULL and tie, so their order between themselves is
    // left open.
    EXPECT_EQ(std::set<std::string>({first->calls[0].callId, first->calls[1].callId}), (std::set<std::string>{guid(7), guid(8)}));

    // The newest calls of the last table, the list shown before a search, page through them too.
    std::vector<std::string> latest;
    // The offsets are 0, 3 and 6 over the seven rows of this table; guid(8) is in the other table
    // and must not appear.
    for (std::int64_t offset = 0; offset < 8; offset += 3) {
        db::Statement statement = buildLatestStatement("OfflineCallInfo_1403", offset, 3);
        auto rows = t.db().query(statement.sql, statement.params);
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        ChannelNameCache names;
        for (const auto& call : scanCallRows(t.db(), *rows, names)) {
            // The statement reads one row beyond the page, which the next page gives again. At
            // offset 0 the list stops at 3 ids, so the fourth row is skipped here and taken at
            // offset 3.
            if (latest.size() < static_cast<std::size_t>(offset) + 3) latest.push_back(call.callId);
        }
    }
    // The order follows the stored number, not the date: month 13 makes guid(6) the largest, the
    // 13-digit start of guid(5) is smaller than any 14-digit one, and NULL comes last.
    EXPECT_EQ(latest, (std::vector<std::string>{guid(6), guid(4), guid(3), guid(2), guid(1), guid(5), guid(7)}));
}

TEST(SearchTables, ReadsTheCallRecordFromTheDatabase) {
    TestDatabase t;
    // The spaces around the name are deliberate: the record below must show it trimmed.
    ASSERT_TRUE(t.run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (7, '  فروش  ');").ok());
    store(t, {"OfflineCallInfo", 20240320140509, "09121234567", "02188776655", guid(1),
              std::string("Outgoing_Missed_Call"), std::int64_t{125}, db::Null{}, std::int64_t{7}});
    store(t, {"OfflineCallInfo", 20240319235959, "", "", guid(2), std::string("Voice_Call"), db::Null{},
              db::Null{}, db::Null{}});

    // A cache of the test's own cannot hold channel names from another test's database.
    ChannelNameCache names;
    auto page = searchTables(t.db(), 1, 100, {}, names);
    ASSERT_TRUE(page.ok()) << page.error().message;
    ASSERT_EQ(page->calls.size(), 2u);
    // Comparing the whole text fixes the order and the types of the keys too: ids are strings, the
    // duration is a number, played is a boolean. 125 seconds are written as 2 minutes and 5
    // seconds, and the NULL card becomes "0".
    EXPECT_EQ(toJson(page->calls[0]).dump(),
              R"({"table":"OfflineCallInfo","call_datetime":"2024-03-20 14:05:09",)"
              R"("call_datetime_jalali":"1403/01/01 14:05:09","duration_sec":125,)"
              R"("duration_fmt":"2 دقیقه 5 ثانیه","dialed_number":"09121234567","caller_id":"02188776655",)"
              R"("call_type":"Outgoing_Missed","card_id":"0","channel_id":"7","channel_name":"فروش",)"
              R"("call_id":")" + guid(1) + R"(","played":false,"phonebook_name":""})");
    // The second call is one second before midnight, on the last day of the Jalali year 1402,
    // while the first falls on the first day of 1403. Its NULL card, channel and duration turn
    // into zeros and not into a scan failure.
    const CallRecord& bare = page->calls[1];
    EXPECT_EQ(bare.callDatetimeJalali, "1402/12/29 23:59:59");
    EXPECT_EQ(bare.cardId, "0");
    EXPECT_EQ(bare.channelId, "0");
    EXPECT_EQ(bare.channelName, "");
    EXPECT_EQ(bare.durationSec, 0);
    EXPECT_EQ(bare.callType, "Voice");
}

// Each filter on the engine: the date and time parameters are text compared with numbers, as
// SQL Server compares them.
TEST(SearchTables, FiltersSelectTheExpectedCalls) {
    // The four calls sit on the edges the cases test: the last second of a day, exactly 08:30:00,
    // 17:00:59, and 06:00:00 on the following day.
    TestDatabase t;
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_2").ok());
    store(t, {"OfflineCallInfo", 20240319235959, "09121111111", "02100000001", guid(1), std::string("Incoming_Call"),
              std::int64_t{5}, std::int64_t{1}, std::int64_t{1}, 1});
    store(t, {"OfflineCallInfo", 20240320083000, "09122222222", "02100000002", guid(2), std::string("Outgoing_Call"),
              std::int64_t{60}, std::int64_t{1}, std::int64_t{2}, 2});
    store(t, {"OfflineCallInfo_2", 20240320170059, "02133333333", "09120000912", guid(3), std::string("Missed_Call"),
              std::int64_t{0}, std::int64_t{1}, std::int64_t{3}, 1});
    store(t, {"OfflineCallInfo_2", 20240321060000, "09124444444", "02100000004", guid(4), std::string("Voice_Call"),
              std::int64_t{600}, std::int64_t{2}, std::int64_t{4}, 2});

    // Builds a filter from the defaults with only the named members changed, so that each case
    // shows just what it tests.
    auto with = [](auto change) {
        SearchFilters f;
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        SearchFilters filters;
        std::vector<int> calls;  // newest first
    };
    // Time limits look at the time of day on any date. From 08:31 to 16:59 finds nothing because
    // call 2 is at 08:30:00 and call 3 at 17:00:59. From 22:00 to 06:00 does not wrap, or calls 1
    // and 4 would match. Duration limits include both ends, 5 and 60. A value that cannot be
    // parsed removes its filter, so the answer grows to all calls.
    for (const Case& c : {
             // Call 3 has 0912 only at the end of its caller number, so this needs a match
             // anywhere in either number, not just at the start of the dialled one.
             Case{"phone in either number", with([](auto& f) { f.phone = "0912"; }), {4, 3, 2, 1}},
             Case{"phone digits", with([](auto& f) { f.phone = "3333"; }), {3}},
             Case{"from-date", with([](auto& f) { f.dateFrom = "2024-03-20"; }), {4, 3, 2}},
             Case{"to-date includes its last second", with([](auto& f) { f.dateTo = "2024-03-20"; }), {3, 2, 1}},
             Case{"one day", with([](auto& f) { f.dateFrom = f.dateTo = "2024-03-20"; }), {3, 2}},
             Case{"from 08:30", with([](auto& f) { f.fromTime = "08:30"; }), {3, 2, 1}},
             Case{"to 17:00 covers 17:00:59", with([](auto& f) { f.toTime = "17:00"; }), {4, 3, 2}},
             Case{"08:31 to 16:59", with([](auto& f) { f.fromTime = "08:31"; f.toTime = "16:59"; }), {}},
             Case{"over midnight matches nothing", with([](auto& f) { f.fromTime = "22:00"; f.toTime = "06:00"; }), {}},
             Case{"type", with([](auto& f) { f.type = "MISSED"; }), {3}},
             Case{"durations", with([](auto& f) { f.minDuration = "5"; f.maxDuration = "60"; }), {2, 1}},
             Case{"server", with([](auto& f) { f.serverId = "2"; }), {4, 2}},
             Case{"unparsable filters are dropped", with([](auto& f) { f.serverId = "x"; f.type = "fax"; }), {4, 3, 2, 1}},
         }) {
        auto page = searchTables(t.db(), 1, 100, c.filters);
        ASSERT_TRUE(page.ok()) << c.name << ": " << page.error().message;
        std::vector<std::string> expected;
        for (int n : c.calls) expected.push_back(guid(n));
        EXPECT_EQ(callIds(page->calls), expected) << c.name;
        // The count is built apart from the page, so each filter is checked in both; a filter
        // applied in one alone would show here.
        EXPECT_EQ(*countCalls(t.db(), c.filters), static_cast<std::int64_t>(expected.size())) << c.name;
    }
}

// All three calls are on one day, so sorting by time and by date must give the same order. The
// other columns hold values that do not follow the starts, such as dialled 3, 1, 2 for 08:00,
// 09:00, 07:00.
TEST(SearchTables, SortsByTheChosenColumnAndDirection) {
    TestDatabase t;
    store(t, {"OfflineCallInfo", 20240320080000, "3", "a", guid(1), std::string("Incoming_Call"), std::int64_t{20}});
    store(t, {"OfflineCallInfo", 20240320090000, "1", "b", guid(2), std::string("Incoming_Call"), std::int64_t{10}});
    store(t, {"OfflineCallInfo", 20240320070000, "2", "c", guid(3), std::string("Incoming_Call"), std::int64_t{30}});
    struct Case {
        const char* sortBy;
        const char* order;
        std::vector<std::string> ids;
    };
    for (const Case& c : {
             Case{"date", "asc", {guid(3), guid(1), guid(2)}},
             Case{"date", "desc", {guid(2), guid(1), guid(3)}},
             Case{"time", "asc", {guid(3), guid(1), guid(2)}},
             Case{"duration", "asc", {guid(2), guid(1), guid(3)}},
             Case{"dialed", "desc", {guid(1), guid(3), guid(2)}},
             Case{"caller", "asc", {guid(1), guid(2), guid(3)}},
         }) {
        SearchFilters f;
        f.sortBy = c.sortBy;
        f.sortOrder = c.order;
        auto page = searchTables(t.db(), 1, 100, f);
        ASSERT_TRUE(page.ok()) << page.error().message;
        EXPECT_EQ(callIds(page->calls), c.ids) << c.sortBy << " " << c.order;
    }
}

// The extra row lets a caller see that more calls follow without counting them; it must be dropped
// before the page is shown.
TEST(LatestStatement, ReadsOneTableNewestFirstWithOneRowMore) {
    TestDatabase t;
    storeMany(t, "OfflineCallInfo", 5);
    // Of guid(4) down to guid(0), offset 2 skips guid(4) and guid(3); a page of 2 then gives
    // guid(2) and guid(1), with guid(0) as the row beyond it.
    db::Statement statement = buildLatestStatement("OfflineCallInfo", 2, 2);
    auto rows = t.db().query(statement.sql, statement.params);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ChannelNameCache names;
    auto calls = scanCallRows(t.db(), *rows, names);
    EXPECT_EQ(callIds(calls), (std::vector<std::string>{guid(2), guid(1), guid(0)}));
}

}  // namespace
}  // namespace vakor::calls
