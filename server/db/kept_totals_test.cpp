// The kept totals with a scripted table: which counts run on each search, and when a kept part
// stops being trusted (a changed table, its lifetime, an administrator's change).
#include "server/db/kept_totals.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace vakor::db {
namespace {

// One table whose rows carry a stored start (nullopt: none) and whether they match the search.
struct ScriptedTable {
    struct Row {
        std::optional<std::int64_t> start;
        bool matches = true;
    };
    std::vector<Row> rows;
    std::vector<std::string> counted;  // "all", "up to B", "after B", in the order asked

    SplitCounting counting() {
        return {
            [this](std::int64_t boundary) -> Result<std::vector<TableShape>> {
                TableShape shape;
                for (const auto& row : rows) {
                    ++shape.allRows;
                    if (row.start && *row.start > boundary) ++shape.recentRows;
                    if (row.start) shape.newest = std::max(shape.newest.value_or(*row.start), *row.start);
                }
                return std::vector<TableShape>{shape};
            },
            [this](std::optional<TotalSplit> split) -> Result<std::int64_t> {
                std::int64_t n = 0;
                for (const auto& row : rows) {
                    bool after = row.start && split && *row.start > split->boundary;
                    bool taken = !split || (split->side == TotalSplit::Side::After ? after : !after);
                    if (taken && row.matches) ++n;
                }
                counted.push_back(!split ? "all"
                                  : split->side == TotalSplit::Side::After ? "after " + std::to_string(split->boundary)
                                                                           : "up to " + std::to_string(split->boundary));
                return n;
            },
            [](std::int64_t newest) { return newest - 1; },
        };
    }
};

// A kept-totals cache on a clock of its own, over the scripted table.
struct Scenario {
    std::chrono::steady_clock::time_point now{};
    KeptTotals kept{[this] { return now; }};
    ScriptedTable table{{{10, true}, {11, false}, {12, true}, {std::nullopt, true}, {13, true}}, {}};

    std::int64_t total() {
        auto n = kept.total("search", table.counting());
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : -1;
    }
};

// Holds a count of the kept part until released, so that a test can act while it runs.
class HeldCount {
public:
    SplitCounting around(SplitCounting counting) {
        auto count = counting.count;
        counting.count = [this, count](std::optional<TotalSplit> split) {
            if (split && split->side == TotalSplit::Side::NotAfter) {
                std::unique_lock lock(mutex_);
                counting_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
            }
            return count(split);
        };
        return counting;
    }

    void waitUntilCounting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return counting_; });
    }

    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool counting_ = false;
    bool released_ = false;
};

TEST(KeptTotals, KeepsThePartUpToADayBeforeTheNewestAndCountsTheRestEveryTime) {
    Scenario t;
    EXPECT_EQ(t.total(), 4);  // the row without a start is counted on the kept side
    EXPECT_EQ(t.table.counted, (std::vector<std::string>{"up to 12", "after 12"}));

    t.table.rows.push_back({13, true});  // a new row of the newest day
    t.table.rows.push_back({14, false});
    EXPECT_EQ(t.total(), 5);
    EXPECT_EQ(t.table.counted.back(), "after 12");
    EXPECT_EQ(t.table.counted.size(), 3u);
}

TEST(KeptTotals, CountsAfreshWhenTheKeptPartChangedItsLifetimeEndedOrItWasForgotten) {
    struct Case {
        const char* name;
        std::function<void(Scenario&)> change;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"a row written late into an older day", [](Scenario& t) { t.table.rows.push_back({10, true}); }, 5},
        {"a row of an older day removed", [](Scenario& t) { t.table.rows.erase(t.table.rows.begin()); }, 3},
        {"the lifetime ended, an older row edited meanwhile",
         [](Scenario& t) {
             t.table.rows[1].matches = true;
             t.now += kKeptTotalLifetime;
         },
         5},
        {"every kept total forgotten after an edit",
         [](Scenario& t) {
             t.table.rows[0].matches = false;
             forgetEveryKeptTotal();
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario t;
        ASSERT_EQ(t.total(), 4);
        c.change(t);
        t.table.counted.clear();
        EXPECT_EQ(t.total(), c.expected);
        EXPECT_EQ(t.table.counted, (std::vector<std::string>{"up to 12", "after 12"}));
    }
}

TEST(KeptTotals, AnEditWithinTheLifetimeShowsOnlyAfterIt) {
    Scenario t;
    ASSERT_EQ(t.total(), 4);
    t.table.rows[1].matches = true;  // an older row edited: the table's shape is the same
    EXPECT_EQ(t.total(), 4);
    t.now += kKeptTotalLifetime - std::chrono::seconds(1);
    EXPECT_EQ(t.total(), 4);
    t.now += std::chrono::seconds(1);
    EXPECT_EQ(t.total(), 5);
}

TEST(KeptTotals, WithoutAnyStoredStartEverythingIsCountedEveryTime) {
    Scenario t;
    t.table.rows = {{std::nullopt, true}, {std::nullopt, false}};
    EXPECT_EQ(t.total(), 1);
    EXPECT_EQ(t.total(), 1);
    EXPECT_EQ(t.table.counted, (std::vector<std::string>{"all", "all"}));
}

// A search asked while the same search is being counted waits for that count and takes its kept
// part, rather than counting it a second time beside it.
TEST(KeptTotals, ASearchAskedDuringItsCountWaitsForThatCount) {
    Scenario t;
    HeldCount held;
    SplitCounting slow = held.around(t.table.counting());
    std::thread first([&] { EXPECT_EQ(*t.kept.total("search", slow), 4); });
    held.waitUntilCounting();
    std::thread second([&] { EXPECT_EQ(*t.kept.total("search", slow), 4); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second search is waiting now
    held.release();
    first.join();
    second.join();
    // One count of the kept part; the second search counted only the newest part.
    EXPECT_EQ(t.table.counted, (std::vector<std::string>{"up to 12", "after 12", "after 12"}));
}

// A caller that lets its total follow takes a kept total only: it never counts the kept part,
// and none comes back whenever the search's total would need that count.
TEST(KeptTotals, AKeptTotalIsGivenOnlyWhenNothingOldNeedsCounting) {
    Scenario t;
    auto kept = [&] {
        auto n = t.kept.totalOrPending("search", t.table.counting());
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : std::optional<std::int64_t>{-1};
    };
    EXPECT_EQ(kept(), std::nullopt);  // never counted
    EXPECT_TRUE(t.table.counted.empty());

    ASSERT_EQ(t.total(), 4);
    t.table.rows.push_back({13, true});  // a new row of the newest day
    t.table.counted.clear();
    EXPECT_EQ(kept(), 5);
    EXPECT_EQ(t.table.counted, (std::vector<std::string>{"after 12"}));

    t.table.rows.push_back({10, true});  // a row written late into an older day
    EXPECT_EQ(kept(), std::nullopt);
    EXPECT_EQ(t.total(), 6);  // the caller's own count keeps it again
    EXPECT_EQ(kept(), 6);
    t.now += kKeptTotalLifetime;
    EXPECT_EQ(kept(), std::nullopt);
    EXPECT_EQ(t.table.counted.back(), "after 12");  // not counted for the lookup that found nothing
}

// While the same search is being counted, the lookup answers at once instead of waiting.
TEST(KeptTotals, AKeptTotalIsNotWaitedForWhileItsSearchIsCounted) {
    Scenario t;
    HeldCount held;
    SplitCounting slow = held.around(t.table.counting());
    std::thread first([&] { EXPECT_EQ(*t.kept.total("search", slow), 4); });
    held.waitUntilCounting();
    auto during = t.kept.totalOrPending("search", t.table.counting());
    held.release();
    first.join();
    ASSERT_TRUE(during.ok());
    EXPECT_EQ(*during, std::nullopt);
    EXPECT_EQ(*t.kept.totalOrPending("search", t.table.counting()), 4);
}

TEST(KeptTotals, ARefreshCountsTheKeptPartAgainOnceItIsOldEnough) {
    Scenario t;
    ASSERT_EQ(*t.kept.refresh("search", t.table.counting(), std::chrono::minutes(5)), 4);
    t.now += std::chrono::minutes(4);
    ASSERT_EQ(*t.kept.refresh("search", t.table.counting(), std::chrono::minutes(5)), 4);
    EXPECT_EQ(t.table.counted.size(), 3u);  // kept: only the newest part counted again
    t.now += std::chrono::minutes(1);
    t.table.rows[1].matches = true;  // an older row edited: a fresh count of the kept part sees it
    EXPECT_EQ(*t.kept.refresh("search", t.table.counting(), std::chrono::minutes(5)), 5);
    EXPECT_EQ(t.table.counted.size(), 5u);
    // The refreshed part lives a whole lifetime from its count.
    t.now += kKeptTotalLifetime - std::chrono::seconds(1);
    EXPECT_EQ(t.total(), 5);
    EXPECT_EQ(t.table.counted.size(), 6u);
}

TEST(CountKey, TellsSearchesApartByTextAndValues) {
    Statement a{"SELECT COUNT(*) FROM T WHERE A = @p1", {Param(std::int64_t{1})}};
    Statement b{"SELECT COUNT(*) FROM T WHERE A = @p1", {Param(std::string("1"))}};
    Statement c{"SELECT COUNT(*) FROM T WHERE A = @p1", {Param(std::int64_t{2})}};
    EXPECT_NE(countKey(a), countKey(b));
    EXPECT_NE(countKey(a), countKey(c));
    EXPECT_EQ(countKey(a), countKey(Statement{a.sql, a.params}));
}

}  // namespace
}  // namespace vakor::db
