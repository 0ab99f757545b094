// Kept search totals follow the tables: calls added at either end, removed, or stored again
// elsewhere; an old call edited in place is seen once the kept total has expired.
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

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

TEST_F(KeptTotals, EachSearchKeepsItsOwnTotal) {
    SearchFilters morning;
    morning.toTime = "11:59";
    EXPECT_EQ(kept(morning), 40);
    EXPECT_EQ(kept(), 100);
    EXPECT_EQ(kept(morning), 40);
}

}  // namespace
}  // namespace vakor::calls
