// The search as the server runs it (a start limit for searches by date, kept totals) against the
// page and count statements run alone, on generated calls with same-second calls, calls stored in
// several tables with different details, calls stored twice in one table, empty numbers, calls
// without a start time, a call type, a duration or a card, played, not played and never marked
// calls, old calls edited after their total was kept, every filter (the channel and played ones
// included), every sort key in both directions and pages from the first to past the last.
// Searches sorted by another column than the start answer from each table's best rows when they
// can and from the page statement when not; both ways are reached.
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/reference_statements.h"
#include "calls/search_totals.h"
#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

using db::testing::CountingExecer;
using db::testing::TestDatabase;

const std::vector<std::string> kTables = {"OfflineCallInfo", "OfflineCallInfo_0Live", "OfflineCallInfo_1402",
                                          "OfflineCallInfo_1403"};
// One call row in five has no call type.
const char* const kTypes[] = {"Incoming_Call", "Outgoing_Call", "Missed_Call", "Voice_Call", "NULL"};
const char* const kDialled[] = {"09121234567", "09127654321", "02188001200", "4412", "", "NULL"};
const char* const kCallers[] = {"02144556677", "09351200012", "3100", "", "NULL"};

// Calls played, not played and never marked.
const char* const kPlayed[] = {"1", "0", "NULL"};

std::string quoted(const std::string& text) { return text == "NULL" ? text : "'" + text + "'"; }

struct GeneratedCall {
    std::string start;  // the stored number, or NULL
    std::string dialled, caller;
};

// About 1800 rows over six days, most of them within a few seconds of each other's minute.
void generateCalls(TestDatabase& t) {
    for (std::size_t i = 1; i < kTables.size(); ++i) ASSERT_TRUE(t.addCallTable(kTables[i]).ok());
    std::mt19937 random(20240320);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string script = "BEGIN;";
    int id = 0;
    auto insert = [&](const std::string& table, const GeneratedCall& call) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", ++id);
        script += "INSERT INTO [" + table +
                  "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, ChannelID, "
                  "RecordServerID, Played) VALUES ('" + guid + "', " + call.start + ", " +
                  (pick(20) == 0 ? "NULL" : std::to_string(pick(600))) + ", " + quoted(call.dialled) + ", " +
                  quoted(call.caller) + ", " + quoted(kTypes[pick(5)]) + ", " +
                  (pick(20) == 0 ? "NULL" : std::to_string(1 + pick(3))) + ", " + std::to_string(1 + pick(8)) + ", " +
                  std::to_string(1 + pick(3)) + ", " + kPlayed[pick(3)] + ");";
    };
    for (int n = 0; n < 1500; ++n) {
        int day = pick(6);
        std::int64_t start = 20240318000000 + day * 1000000 + (8 + pick(10)) * 10000 + pick(4) * 100 + pick(3);
        GeneratedCall call{pick(100) == 0 ? "NULL" : std::to_string(start), kDialled[pick(6)], kCallers[pick(5)]};
        // Like yearly tables: the first days in one table, the later ones in another, a few
        // anywhere; the last two days also in the live table, with their own id and details.
        std::string home = pick(10) == 0 ? kTables[0] : day < 3 ? kTables[2] : kTables[3];
        insert(home, call);
        if (day >= 4 && pick(2) == 0) insert(kTables[1], call);
        if (pick(100) < 5) insert(kTables[static_cast<std::size_t>(pick(4))], call);
        if (pick(100) < 3) insert(home, call);
    }
    ASSERT_TRUE(t.run(script + "COMMIT;").ok());
}

std::vector<std::string> searchTablesOf(TestDatabase& t) {
    auto discovered = discoverTables(t.db());
    EXPECT_TRUE(discovered.ok());
    return searchableTables(discovered.ok() ? *discovered : std::vector<std::string>{});
}

// The page statement run alone, as the reference.
SearchPage specifiedPage(TestDatabase& t, const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                         ChannelNameCache& names) {
    db::Statement statement = buildReferenceSearchStatement(searchTablesOf(t), filters, page, perPage);
    auto rows = t.db().query(statement.sql, statement.params);
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    SearchPage result;
    if (rows.ok()) result.calls = scanCallRows(t.db(), *rows, names, &result.total);
    return result;
}

std::int64_t specifiedCount(TestDatabase& t, const SearchFilters& filters) {
    db::Statement statement = buildReferenceCountStatement(searchTablesOf(t), filters);
    auto row = t.db().queryRow(statement.sql, statement.params);
    EXPECT_TRUE(row.ok()) << row.error().message;
    return row.ok() ? db::toInt(row->values[0]) : -1;
}

std::string dump(const std::vector<CallRecord>& calls) {
    std::string text;
    for (const auto& call : calls) text += toJson(call).dump() + "\n";
    return text;
}

struct NamedFilters {
    const char* name;
    SearchFilters filters;
};

std::vector<NamedFilters> filterCases() {
    std::vector<NamedFilters> cases;
    auto add = [&](const char* name, auto change) {
        SearchFilters f;
        change(f);
        cases.push_back({name, f});
    };
    add("none", [](SearchFilters&) {});
    add("phone", [](SearchFilters& f) { f.phone = "12"; });
    add("one day", [](SearchFilters& f) { f.dateFrom = f.dateTo = "2024-03-20"; });
    add("from a day", [](SearchFilters& f) { f.dateFrom = "2024-03-22"; });
    add("time of day", [](SearchFilters& f) {
        f.fromTime = "09:00";
        f.toTime = "11:30";
    });
    add("type", [](SearchFilters& f) { f.type = "incoming"; });
    add("durations", [](SearchFilters& f) {
        f.minDuration = "100";
        f.maxDuration = "400";
    });
    add("server", [](SearchFilters& f) { f.serverId = "2"; });
    add("phone and days", [](SearchFilters& f) {
        f.phone = "0";
        f.dateFrom = "2024-03-19";
        f.dateTo = "2024-03-21";
    });
    add("channel", [](SearchFilters& f) { f.channelId = "3"; });
    add("played", [](SearchFilters& f) { f.played = true; });
    add("not played", [](SearchFilters& f) { f.played = false; });
    add("channel, not played and days", [](SearchFilters& f) {
        f.channelId = "5";
        f.played = false;
        f.dateFrom = "2024-03-20";
        f.dateTo = "2024-03-22";
    });
    add("nothing matches", [](SearchFilters& f) { f.phone = "no such number"; });
    return cases;
}

class FastSearch : public ::testing::Test {
protected:
    void SetUp() override { generateCalls(t); }

    // The first pages, one in the middle, the last ones, one past the last, and one page bigger
    // than the whole answer.
    void expectSameAsSpecified(const SearchFilters& filters, const std::string& label) {
        const std::int64_t perPage = 40;
        std::int64_t total = specifiedCount(t, filters);
        std::int64_t last = (total + perPage - 1) / perPage;
        std::set<std::int64_t> pages = {1, 2, 3, last / 2, last - 1, last, last + 1};
        for (std::int64_t page : pages) {
            if (page < 1) continue;
            SearchPage expected = specifiedPage(t, filters, page, perPage, names);
            CountingExecer counted(t.db());
            auto actual = searchTables(counted, page, perPage, filters, names, &totals);
            ASSERT_TRUE(actual.ok()) << label << ": " << actual.error().message;
            EXPECT_EQ(actual->total, expected.total) << label << " page " << page;
            EXPECT_EQ(dump(actual->calls), dump(expected.calls)) << label << " page " << page;
            bool fromBestRows = counted.count([](const auto& s) { return s.hasColumn("Edge"); }) > 0;
            bool fromPageStatement = counted.count([](const auto& s) { return s.hasColumn("TotalCnt"); }) > 0;
            if (fromBestRows && !fromPageStatement) ++answeredFromBestRows;
            if (fromPageStatement) ++answeredFromPageStatement;

            // The same page with its total left to follow (no kept total): the same calls, and
            // the total only when the page itself tells it.
            SearchTotalCache unkept;
            auto later = searchTables(t.db(), page, perPage, filters, names, &unkept, PendingTotal::Allowed);
            ASSERT_TRUE(later.ok()) << label << ": " << later.error().message;
            EXPECT_EQ(dump(later->calls), dump(expected.calls)) << label << " page " << page << ", total later";
            if (later->totalSource == TotalSource::Pending) ++answeredWithTotalPending;
            else EXPECT_EQ(later->total, expected.total) << label << " page " << page << ", total later";
        }
        SearchPage whole = specifiedPage(t, filters, 1, total + 10, names);
        auto actual = searchTables(t.db(), 1, total + 10, filters, names, &totals);
        ASSERT_TRUE(actual.ok()) << label << ": " << actual.error().message;
        EXPECT_EQ(dump(actual->calls), dump(whole.calls)) << label << " in one page";
        EXPECT_EQ(actual->total, whole.total) << label << " in one page";
    }

    TestDatabase t;
    ChannelNameCache names;
    SearchTotalCache totals;
    int answeredFromBestRows = 0;
    int answeredFromPageStatement = 0;
    int answeredWithTotalPending = 0;
};

TEST_F(FastSearch, SearchesByStartTimeGiveThePageStatementsCallsAndTotals) {
    for (const auto& c : filterCases()) {
        for (const char* sortBy : {"date", "time"}) {
            for (const char* order : {"desc", "asc"}) {
                SearchFilters f = c.filters;
                f.sortBy = sortBy;
                f.sortOrder = order;
                expectSameAsSpecified(f, std::string(c.name) + " by " + sortBy + " " + order);
            }
        }
    }
    EXPECT_GT(answeredWithTotalPending, 0);
}

TEST_F(FastSearch, SearchesByEveryOtherColumnGiveThePageStatementsCallsAndTotals) {
    for (const char* filterName : {"none", "durations"}) {
        SearchFilters base;
        for (const auto& c : filterCases()) {
            if (std::string(c.name) == filterName) base = c.filters;
        }
        for (const char* sortBy : {"duration", "dialed", "caller", "type", "card", "channel", "unknown"}) {
            for (const char* order : {"desc", "asc"}) {
                SearchFilters f = base;
                f.sortBy = sortBy;
                f.sortOrder = order;
                expectSameAsSpecified(f, std::string(filterName) + " by " + sortBy + " " + order);
            }
        }
    }
    // Both ways of answering are taken: the tables' best rows, and the page statement when a
    // call left unread could reach the page (or the page lies too deep).
    EXPECT_GT(answeredFromBestRows, 0);
    EXPECT_GT(answeredFromPageStatement, 0);
    EXPECT_GT(answeredWithTotalPending, 0);
}

// Calls stored in two tables whose copies differ in the sort column: the table whose name sorts
// first gives the kept row, so a call's place in the order is that row's, however good its other
// copy is. Each table's best rows then name calls that belong further back.
TEST_F(FastSearch, CopiesWithOtherValuesInAnotherTableDoNotMoveTheirCallsForward) {
    std::string script = "BEGIN;";
    for (int i = 0; i < 60; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-9000-%012d", i);
        std::string start = std::to_string(20240401080000 + i);
        // The live table sorts first: its copy (long) is kept; the yearly copy is short.
        script += "INSERT INTO [OfflineCallInfo_0Live] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, "
                  "CallerID, CallType) VALUES ('" + std::string(guid) + "', " + start + ", " + std::to_string(5000 + i) +
                  ", '777', '888', 'Incoming_Call');";
        guid[19] = 'a';
        script += "INSERT INTO [OfflineCallInfo_1403] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, "
                  "CallerID, CallType) VALUES ('" + std::string(guid) + "', " + start + ", " + std::to_string(i) +
                  ", '777', '888', NULL);";
    }
    ASSERT_TRUE(t.run(script + "COMMIT;").ok());
    for (const char* sortBy : {"duration", "type", "dialed"}) {
        for (const char* order : {"asc", "desc"}) {
            SearchFilters f;
            f.sortBy = sortBy;
            f.sortOrder = order;
            expectSameAsSpecified(f, std::string("copies by ") + sortBy + " " + order);
        }
    }
}

// Old calls edited so that they match after their search's total was kept: the pages stay those
// of the page statement, sorted by date or otherwise.
TEST_F(FastSearch, SearchesAfterOldCallsAreEditedGiveThePageStatementsCalls) {
    SearchFilters incoming;
    incoming.type = "incoming";
    incoming.dateTo = "2024-03-19";
    for (const char* order : {"desc", "asc"}) {
        incoming.sortOrder = order;
        ASSERT_TRUE(searchTables(t.db(), 1, 40, incoming, names, &totals).ok());
    }
    ASSERT_TRUE(t.run("UPDATE [OfflineCallInfo_1402] SET CallType = 'Incoming_Call' "
                      "WHERE GregorianStartSaveDateTime < 20240318120000;").ok());
    for (const char* sortBy : {"date", "duration"}) {
        for (const char* order : {"desc", "asc"}) {
            SearchFilters f = incoming;
            f.sortBy = sortBy;
            f.sortOrder = order;
            SearchPage expected = specifiedPage(t, f, 1, 1000, names);
            auto actual = searchTables(t.db(), 1, 1000, f, names, &totals);
            ASSERT_TRUE(actual.ok()) << actual.error().message;
            EXPECT_EQ(dump(actual->calls), dump(expected.calls)) << sortBy << " " << order;
            for (std::int64_t page : {1, 2}) {
                SearchPage one = specifiedPage(t, f, page, 40, names);
                auto got = searchTables(t.db(), page, 40, f, names, &totals);
                ASSERT_TRUE(got.ok()) << got.error().message;
                EXPECT_EQ(dump(got->calls), dump(one.calls)) << sortBy << " " << order << " page " << page;
            }
        }
    }
}

TEST_F(FastSearch, CountsAreThoseOfTheCountStatementWithAndWithoutKeptTotals) {
    for (const auto& c : filterCases()) {
        std::int64_t expected = specifiedCount(t, c.filters);
        EXPECT_EQ(*countCalls(t.db(), c.filters), expected) << c.name;
        EXPECT_EQ(*countCalls(t.db(), c.filters, &totals), expected) << c.name << ", counted";
        EXPECT_EQ(*countCalls(t.db(), c.filters, &totals), expected) << c.name << ", kept";
    }
}

}  // namespace
}  // namespace vakor::calls
