// The channel name cache on a real database, with a clock the test moves.
#include "calls/channel_names.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"

namespace vakor::calls {
namespace {

using db::testing::TestDatabase;
using std::chrono::steady_clock;

struct FakeClock {
    steady_clock::time_point now = steady_clock::time_point() + std::chrono::hours(1);
    ChannelNameCache::Clock function() {
        return [this] { return now; };
    }
};

TEST(ChannelNames, TrimsNamesAndLeavesOutNullNames) {
    TestDatabase t;
    ASSERT_TRUE(t.run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, '  Sales  '), (2, NULL), (3, 'پشتیبانی');")
                    .ok());
    ChannelNameCache cache;
    auto names = cache.get(t.db());
    EXPECT_EQ(*names, (ChannelNameMap{{1, "Sales"}, {3, "پشتیبانی"}}));
}

TEST(ChannelNames, AreReadAgainOnlyAfterFiveMinutes) {
    TestDatabase t;
    ASSERT_TRUE(t.run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, 'old');").ok());
    FakeClock clock;
    ChannelNameCache cache(clock.function());
    auto first = cache.get(t.db());
    ASSERT_TRUE(t.run("UPDATE OfflineChannel SET Name = 'new';").ok());

    clock.now += std::chrono::seconds(299);
    auto second = cache.get(t.db());
    EXPECT_EQ(second, first);  // the same map: no query
    EXPECT_EQ(second->at(1), "old");

    clock.now += std::chrono::seconds(1);
    auto third = cache.get(t.db());
    EXPECT_EQ(third->at(1), "new");
    EXPECT_EQ(first->at(1), "old");  // a map once given out never changes
}

TEST(ChannelNames, AFailedLoadGivesNoNamesForTheWholeLifetime) {
    TestDatabase t;
    ASSERT_TRUE(t.run("ALTER TABLE OfflineChannel RENAME TO OfflineChannelAway;").ok());
    FakeClock clock;
    ChannelNameCache cache(clock.function());
    EXPECT_TRUE(cache.get(t.db())->empty());

    ASSERT_TRUE(t.run("ALTER TABLE OfflineChannelAway RENAME TO OfflineChannel;"
                      "INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, 'back');")
                    .ok());
    clock.now += std::chrono::seconds(60);
    EXPECT_TRUE(cache.get(t.db())->empty());
    clock.now += std::chrono::seconds(240);
    EXPECT_EQ(cache.get(t.db())->at(1), "back");
}

TEST(ChannelNames, ConcurrentRequestsOnAStaleCacheShareOneReload) {
    TestDatabase t;
    ASSERT_TRUE(t.run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, 'a');").ok());
    ChannelNameCache cache;
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<const ChannelNameMap>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { seen[i] = cache.get(t.db()); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& names : seen) EXPECT_EQ(names, seen[0]);
}

}  // namespace
}  // namespace vakor::calls
