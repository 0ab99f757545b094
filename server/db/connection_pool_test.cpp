// The pool over real embedded-engine connections.
#include "server/db/connection_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "server/db/sqlite/sqlite_connection.h"
#include "server/db/testing/test_database.h"

namespace vakor::db {
namespace {

ConnectionFactory factoryFor(const std::string& path) {
    // The path is captured by value, so the factory does not depend on the caller's string.
    return [path] { return sqlite::SqliteConnection::open(path); };
}

TEST(ConnectionPool, CallerWaitsWhenAllConnectionsAreBusy) {
    testing::TestDatabase test;
    ConnectionPool pool(factoryFor(test.path()), PoolLimits{2, 2, std::chrono::seconds(300)});
    auto first = pool.acquire();
    auto second = pool.acquire();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.openCount(), 2);
    auto third = std::async(std::launch::async, [&pool] {
        // Blocks until a lease is given back; the ping then shows that the connection received is
        // usable.
        auto lease = pool.acquire();
        return lease && (*lease)->ping();
    });
    // Never ready while both connections are on loan.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Must come before third.get(), which would otherwise wait for a task that cannot finish.
    first->release();
    EXPECT_TRUE(third.get());
    // Still 2: the waiter got the returned connection, not a third one.
    EXPECT_EQ(pool.openCount(), 2);
}

TEST(ConnectionPool, KeepsAtMostMaxIdleOpen) {
    testing::TestDatabase test;
    ConnectionPool pool(factoryFor(test.path()), PoolLimits{10, 2, std::chrono::seconds(300)});
    {
        // Holding all four leases together forces four openings; a lease dropped in each round
        // would be reused by the next.
        std::vector<ConnectionPool::Lease> leases;
        for (int i = 0; i < 4; ++i) {
            auto lease = pool.acquire();
            ASSERT_TRUE(lease);
            leases.push_back(std::move(*lease));
        }
        EXPECT_EQ(pool.openCount(), 4);
    }
    // When the leases end, the first two returned fill the idle places and the other two are
    // closed.
    EXPECT_EQ(pool.openCount(), 2);
    EXPECT_EQ(pool.idleCount(), 2);
}

TEST(ConnectionPool, ClosesConnectionsPastTheirLifetime) {
    testing::TestDatabase test;
    // With a lifetime of zero any age counts as expired, so the connection is closed on its return
    // and the test needs no sleep.
    ConnectionPool pool(factoryFor(test.path()), PoolLimits{10, 5, std::chrono::seconds(0)});
    {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease);
    }
    EXPECT_EQ(pool.openCount(), 0);
    EXPECT_EQ(pool.idleCount(), 0);
}

TEST(ConnectionPool, FailedOpenGivesItsSlotBack) {
    // The directory is missing, so opening fails, and a limit of 1 makes a lost slot show at once.
    ConnectionPool pool(factoryFor("/nonexistent-dir/recorder.db"), PoolLimits{1, 1, std::chrono::seconds(300)});
    EXPECT_FALSE(pool.acquire());
    EXPECT_FALSE(pool.acquire());  // would wait for ever had the first failure kept the only slot
    EXPECT_EQ(pool.openCount(), 0);
}

TEST(ConnectionPool, ReusesAnIdleConnection) {
    testing::TestDatabase test;
    int opened = 0;
    ConnectionPool pool(
        [&opened, path = test.path()] {
            // Counts the factory's calls, and so the connections opened.
            ++opened;
            return sqlite::SqliteConnection::open(path);
        },
        PoolLimits{});
    // Each lease ends with its round, so the next acquire() finds that connection idle.
    for (int i = 0; i < 5; ++i) {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease);
    }
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace vakor::db

namespace vakor::db {
namespace {

TEST(ConnectionPool, AcquireNewNeverHandsOutAnIdleConnection) {
    testing::TestDatabase test;
    int opened = 0;
    ConnectionPool pool(
        [&opened, path = test.path()] {
            ++opened;
            return sqlite::SqliteConnection::open(path);
        },
        PoolLimits{2, 2, std::chrono::seconds(300)});
    {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease);
        // Opened for this lease; the end of the block then makes it idle for the acquire() that
        // follows.
        EXPECT_TRUE(lease->isNew());
    }
    auto reused = pool.acquire();
    ASSERT_TRUE(reused);
    EXPECT_FALSE(reused->isNew());
    // Leaves one connection idle and one of the two slots free, so acquireNew() has an idle
    // connection to pass over and needs to close none.
    reused->release();
    auto fresh = pool.acquireNew();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isNew());
    EXPECT_EQ(opened, 2);
}

TEST(ConnectionPool, AtTheLimitAcquireNewClosesAnIdleConnectionToMakeRoom) {
    testing::TestDatabase test;
    ConnectionPool pool(factoryFor(test.path()), PoolLimits{2, 2, std::chrono::seconds(300)});
    {
        // Both leases must be held at once, or the second acquire() would reuse the first
        // connection and only one slot would fill.
        auto first = pool.acquire();
        auto second = pool.acquire();
        ASSERT_TRUE(first && second);
    }
    ASSERT_EQ(pool.idleCount(), 2);
    auto fresh = pool.acquireNew();  // would wait for ever if the idle ones kept their slots
    ASSERT_TRUE(fresh);
    // One idle connection was closed and one opened: 2 - 1 + 1 = 2, with one of the original pair
    // still idle.
    EXPECT_EQ(pool.openCount(), 2);
    EXPECT_EQ(pool.idleCount(), 1);
}

}  // namespace
}  // namespace vakor::db
