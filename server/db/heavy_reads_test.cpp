// The heavy-read gate: however many threads count at once, at most two hold a place; a heavy
// read nested in another on the same thread neither waits nor takes a second place. Reads of
// several tables run two at a time on the pooled handle and one after another on anything else.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/heavy_reads.h"

#include <mutex>
#include <set>

#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"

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

// Which threads ran the reads, and how many ran at once. With `company`, the first read waits
// (a few seconds at most) until a second runs beside it, so a busy machine cannot hide it.
struct ReadWatch {
    bool company = false;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> inside{0}, most{0};

    Result<int> read(std::size_t i) {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (company && i == 0 && most.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
        if (i == 3) return Error{"table 3 failed"};
        return static_cast<int>(i * i);
    }
};

TEST(HeavyReads, ReadsOfSeveralTablesRunTwoAtATimeOnThePooledHandleAndInOrderOfTheirResults) {
    testing::TestDatabase t;
    testing::CountingExecer wrapped(t.db());
    struct Case {
        const char* name;
        Execer& db;
        int most;
        std::size_t threads;
    };
    for (const Case& c : {Case{"the pooled handle", t.db(), kMaxHeavyReads, 2}, Case{"a wrapper", wrapped, 1, 1}}) {
        SCOPED_TRACE(c.name);
        ReadWatch watch;
        watch.company = c.most > 1;
        auto results = eachHeavyRead<int>(c.db, 7, [&](std::size_t i) { return watch.read(i); });
        ASSERT_EQ(results.size(), 7u);
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (i == 3) {
                ASSERT_FALSE(results[i].ok());
                EXPECT_EQ(results[i].error().message, "table 3 failed");
            } else {
                ASSERT_TRUE(results[i].ok()) << i;
                EXPECT_EQ(*results[i], static_cast<int>(i * i));
            }
        }
        EXPECT_EQ(watch.most.load(), c.most);
        EXPECT_EQ(watch.threads.size(), c.threads);
        EXPECT_TRUE(watch.threads.contains(std::this_thread::get_id()));
        EXPECT_EQ(heavyReadsRunning(), 0);
    }
}

}  // namespace
}  // namespace vakor::db
