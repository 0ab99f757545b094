// The channel name cache on a real database, with a clock the test moves.
#include "calls/channel_names.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/counting_execer.h"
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

// Holds the first `count` callers until all of them have arrived, or until a deadline (which
// then counts as a failure to meet); later callers pass at once.
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}
    void arrive() {
        std::unique_lock lock(mutex_);
        if (arrived_ >= count_) return;
        if (++arrived_ == count_) {
            met_.notify_all();
            return;
        }
        if (!met_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= count_; })) missed_ = true;
    }
    bool missed() {
        std::lock_guard lock(mutex_);
        return missed_;
    }

private:
    int count_;
    int arrived_ = 0;
    bool missed_ = false;
    std::mutex mutex_;
    std::condition_variable met_;
};

TEST(ChannelNames, ConcurrentRequestsOnAStaleCacheShareOneReload) {
    TestDatabase t;
    ASSERT_TRUE(t.run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, 'a');").ok());
    db::testing::CountingExecer counted(t.db());
    constexpr int kThreads = 8;
    // Each request reads the clock while it finds the cache stale; the clock lets none of them
    // on until all eight have found it so, so they all go on to reload at the same time.
    Meeting meeting(kThreads);
    const steady_clock::time_point now = steady_clock::time_point() + std::chrono::hours(1);
    ChannelNameCache cache([&] {
        meeting.arrive();
        return now;
    });
    std::vector<std::shared_ptr<const ChannelNameMap>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { seen[i] = cache.get(counted); });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(meeting.missed()) << "the requests never found the cache stale together";
    EXPECT_EQ(counted.count([](const auto& s) { return s.sql.find("OfflineChannel") != std::string::npos; }), 1u);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(*seen[0], (ChannelNameMap{{1, "a"}}));
    for (const auto& names : seen) EXPECT_EQ(names, seen[0]);
}

}  // namespace
}  // namespace vakor::calls
