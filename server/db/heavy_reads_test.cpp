// The heavy-read gate: however many threads count at once, at most two hold a place; a heavy
// read nested in another on the same thread neither waits nor takes a second place.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/heavy_reads.h"

namespace vakor::db {
namespace {

TEST(HeavyReads, AtMostTwoRunAtOnceAndEveryOneRuns) {
    std::atomic<int> inside{0}, most{0}, done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            HeavyRead read;
            int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --inside;
            ++done;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(done.load(), 8);
    EXPECT_EQ(most.load(), kMaxHeavyReads);
    EXPECT_EQ(heavyReadsRunning(), 0);
}

TEST(HeavyReads, ANestedHeavyReadTakesNoSecondPlace) {
    HeavyRead outer;
    EXPECT_EQ(heavyReadsRunning(), 1);
    {
        HeavyRead inner;
        HeavyRead deeper;
        EXPECT_EQ(heavyReadsRunning(), 1);
    }
    EXPECT_EQ(heavyReadsRunning(), 1);
    // Another thread still finds the second place.
    std::thread([] {
        HeavyRead other;
        EXPECT_EQ(heavyReadsRunning(), 2);
    }).join();
    EXPECT_EQ(heavyReadsRunning(), 1);
}

}  // namespace
}  // namespace vakor::db
