// Kept search totals follow the tables: calls added at either end, removed, or stored again
// elsewhere; an old call edited in place is counted once the kept total has expired, and listed
// at once.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/search_totals.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

using db::testing::TestDatabase;

class KeptTotals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());
        // Ten days of calls, a call an hour from 08:00 to 17:00.
        for (int day = 10; day < 20; ++day) {
            for (int hour = 8; hour < 18; ++hour) add("OfflineCallInfo_1403", start(day, hour), "0912" + std::to_string(hour));
        }
    }

    static std::int64_t start(int day, int hour) { return 20240300000000 + day * 1000000LL + hour * 10000LL; }

    void add(const std::string& table, std::int64_t at, const std::string& dialled, int duration = 60) {
        auto done = t.db().exec("INSERT INTO [" + table +
                                    "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType) "
                                    "VALUES (@p1, @p2, @p3, @p4, '021', 'Incoming_Call')",
                                {"00000000-0000-4000-8000-" + std::to_string(100000000000LL + ++ids), at,
                                 std::int64_t{duration}, dialled});
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    std::int64_t kept(const SearchFilters& filters = {}) {
        auto discovered = discoverTables(t.db());
        EXPECT_TRUE(discovered.ok());
        auto total = totals.total(t.db(), searchableTables(*discovered), filters);
        EXPECT_TRUE(total.ok()) << total.error().message;
        return total.ok() ? *total : -1;
    }

    std::int64_t counted(const SearchFilters& filters = {}) {
        auto discovered = discoverTables(t.db());
        auto total = countSearchCalls(t.db(), searchableTables(*discovered), filters);
        EXPECT_TRUE(total.ok()) << total.error().message;
        return total.ok() ? *total : -1;
    }

    TestDatabase t;
    std::chrono::steady_clock::time_point now{};
    SearchTotalCache totals{[this] { return now; }};
    long long ids = 0;
};

TEST_F(KeptTotals, FollowAddedRemovedAndCopiedCalls) {
    EXPECT_EQ(kept(), 100);
    struct Change {
        const char* what;
        std::function<void()> make;
        std::int64_t total;
    };
    const Change changes[] = {
        {"a call of the newest day", [&] { add("OfflineCallInfo_1403", start(19, 20), "0935"); }, 101},
        {"an old call", [&] { add("OfflineCallInfo_1403", start(11, 7), "0935"); }, 102},
        {"an old call stored again in another table", [&] { add("OfflineCallInfo", start(12, 9), "09129"); }, 102},
        {"an old call removed",
         [&] {
             ASSERT_TRUE(
                 t.db().exec("DELETE FROM OfflineCallInfo_1403 WHERE GregorianStartSaveDateTime = 20240311080000").ok());
         },
         101},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_EQ(counted(), c.total) << c.what;
        EXPECT_EQ(kept(), c.total) << c.what;
    }
}

TEST_F(KeptTotals, AnOldCallEditedInPlaceIsSeenWhenTheKeptTotalExpires) {
    SearchFilters longCalls;
    longCalls.minDuration = "100";
    EXPECT_EQ(kept(longCalls), 0);
    ASSERT_TRUE(t.db().exec("UPDATE OfflineCallInfo_1403 SET Duration = 300 WHERE GregorianStartSaveDateTime = 20240311090000").ok());
    EXPECT_EQ(counted(longCalls), 1);
    EXPECT_EQ(kept(longCalls), 0);  // same rows as before: the kept total still stands
    now += kSearchTotalLifetime;
    EXPECT_EQ(kept(longCalls), 1);
}

// A kept total may lag behind an edit in the count line, never in the calls listed: the same
// search sorted by date lists what it lists sorted by duration, and what it lists uncached.
TEST_F(KeptTotals, OldCallsEditedInPlaceAreListedAtOnce) {
    auto ids = [&](const SearchFilters& f, std::int64_t page, SearchTotalCache* kept) {
        ChannelNameCache names;
        auto result = searchTables(t.db(), page, 10, f, names, kept);
        EXPECT_TRUE(result.ok()) << result.error().message;
        std::vector<std::string> found;
        if (result.ok()) {
            for (const auto& call : result->calls) found.push_back(call.callId);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    auto lengthen = [&](int day, int hour) {
        ASSERT_TRUE(t.db().exec("UPDATE OfflineCallInfo_1403 SET Duration = 300 WHERE GregorianStartSaveDateTime = @p1",
                                {start(day, hour)}).ok());
    };
    for (const char* order : {"desc", "asc"}) {
        SCOPED_TRACE(order);
        SearchFilters longCalls;
        longCalls.minDuration = "100";
        longCalls.sortOrder = order;
        SearchFilters byDuration = longCalls;
        byDuration.sortBy = "duration";
        ASSERT_TRUE(ids(longCalls, 1, &totals).empty());  // kept: none

        lengthen(11, 9);  // one call where the kept total says none
        EXPECT_EQ(ids(longCalls, 1, &totals).size(), 1u);
        EXPECT_EQ(ids(longCalls, 1, &totals), ids(byDuration, 1, &totals));

        now += kSearchTotalLifetime;
        EXPECT_EQ(kept(longCalls), 1);
        for (int hour = 8; hour < 18; ++hour) lengthen(12, hour);  // eleven where it says one
        for (std::int64_t page : {1, 2}) {
            EXPECT_EQ(ids(longCalls, page, &totals), ids(longCalls, page, nullptr)) << "page " << page;
            EXPECT_EQ(ids(longCalls, page, &totals).size(), page == 1 ? 10u : 1u) << "page " << page;
        }
        EXPECT_EQ(kept(longCalls), 1);  // the kept total still lags: the case this test is about
        ASSERT_TRUE(t.db().exec("UPDATE OfflineCallInfo_1403 SET Duration = 60").ok());
        now += kSearchTotalLifetime;
    }
}

// Playing a call marks it in place, however old it is: a total over the played mark is never
// kept, so the count line follows the mark at once.
TEST_F(KeptTotals, TotalsOverThePlayedMarkFollowAPlayAtOnce) {
    SearchFilters notPlayed, played;
    notPlayed.played = false;
    played.played = true;
    EXPECT_EQ(kept(notPlayed), 100);  // never marked counts as not played
    EXPECT_EQ(kept(played), 0);
    ASSERT_TRUE(t.db().exec("UPDATE OfflineCallInfo_1403 SET Played = 1 WHERE GregorianStartSaveDateTime = 20240311090000").ok());
    EXPECT_EQ(kept(notPlayed), 99);
    EXPECT_EQ(kept(played), 1);
}

// Only the newest day and the calendar day before it are counted afresh each time: an edit there
// shows at once. When the newest day is the first of a month, the day before is the last of the
// month before (31 March before 1 April), not a day 0 of April.
TEST_F(KeptTotals, TheDayBeforeTheFirstOfAMonthIsCountedAfresh) {
    SearchFilters dialled;
    dialled.phone = "0977";
    add("OfflineCallInfo_1403", 20240331220000, "0977");
    add("OfflineCallInfo_1403", 20240401090000, "0977");  // the newest call
    EXPECT_EQ(kept(dialled), 2);
    ASSERT_TRUE(t.db().exec("UPDATE OfflineCallInfo_1403 SET CallNumbers = '0955' "
                            "WHERE GregorianStartSaveDateTime = 20240331220000").ok());
    EXPECT_EQ(counted(dialled), 1);
    EXPECT_EQ(kept(dialled), 1);  // same rows as before, yet within the part counted afresh
}

TEST_F(KeptTotals, EachSearchKeepsItsOwnTotal) {
    SearchFilters morning;
    morning.toTime = "11:59";
    EXPECT_EQ(kept(morning), 40);
    EXPECT_EQ(kept(), 100);
    EXPECT_EQ(kept(morning), 40);
}

}  // namespace
}  // namespace vakor::calls
