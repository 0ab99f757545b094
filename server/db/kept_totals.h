// Totals kept per search over tables that rows are added to and rarely changed in, such as the
// recorded calls or the exchange's messages. Counting millions of rows takes seconds and a
// search asks for its total on every page, so a total is split at a boundary a day or two before
// the newest stored start: the part up to the boundary is counted once and kept, the part after
// it is counted every time. The kept part is trusted only while every table still holds the
// same number of rows up to the boundary, and for a limited time. A kept total never decides
// which rows a page lists: it only saves counting them again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/statement.h"

namespace vakor::db {

inline constexpr std::chrono::minutes kKeptTotalLifetime{10};

// One table's rows, those whose stored start is after a boundary, and its newest stored start.
struct TableShape {
    std::int64_t allRows = 0;
    std::int64_t recentRows = 0;
    std::optional<std::int64_t> newest;
};

// Which rows a split count takes: those up to the boundary (rows without a stored start
// included, so that the two sides split a table), or those after it.
struct TotalSplit {
    enum class Side { NotAfter, After };
    Side side;
    std::int64_t boundary;
};

// How one kind of search is counted and its tables measured.
struct SplitCounting {
    // Every searched table's shape against `boundary`, in one order.
    std::function<Result<std::vector<TableShape>>(std::int64_t boundary)> shapes;
    // The search's total: all of it with no split, else one side of it.
    std::function<Result<std::int64_t>(std::optional<TotalSplit>)> count;
    // The boundary kept apart from the newest stored start.
    std::function<std::int64_t(std::int64_t newest)> boundaryBefore;
};

// What names a search's count: its statement's text and values.
std::string countKey(const Statement& statement);

class KeptTotals {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit KeptTotals(Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~KeptTotals();
    KeptTotals(const KeptTotals&) = delete;
    KeptTotals& operator=(const KeptTotals&) = delete;

    // The same number as counting.count(nullopt). `key` names the search: its tables, conditions
    // and values. While another caller counts the same search, waits for that count rather than
    // counting it a second time beside it.
    Result<std::int64_t> total(const std::string& key, const SplitCounting& counting);

    // As total, but counts the kept part afresh when it was counted `maxAge` ago or longer, so a
    // worker can keep a search's total from running out before a user asks for it.
    Result<std::int64_t> refresh(const std::string& key, const SplitCounting& counting,
                                 std::chrono::steady_clock::duration maxAge);

    // The same number as total when the search's kept part can be trusted now, else none (the
    // total is pending); never counts the kept part and never waits for a count that runs now.
    // For a caller that answers without its total and lets the total follow.
    Result<std::optional<std::int64_t>> totalOrPending(const std::string& key, const SplitCounting& counting);

    // Drops every kept total, so the next searches count afresh.
    void forget();

private:
    struct Settled {
        std::int64_t boundary = 0;
        std::vector<std::int64_t> rows;  // each table's rows up to the boundary when counted
        std::int64_t total = 0;          // matching rows up to the boundary
        std::chrono::steady_clock::time_point countedAt;
    };

    Result<std::int64_t> countAndKeep(const std::string& key, const SplitCounting& counting);
    // The kept total (true), or else the right to count it (false), after any count of the same
    // search that runs now has ended.
    bool lookupOrClaim(const std::string& key, Settled& settled);
    void claim(const std::string& key);
    // countAndKeep for a claimed search; gives the claim back whatever happens.
    Result<std::int64_t> countClaimed(const std::string& key, const SplitCounting& counting);
    bool lookupLocked(const std::string& key, Settled& settled);
    Result<std::optional<std::int64_t>> withRecent(const Settled& settled, const SplitCounting& counting);

    Clock clock_;
    std::mutex mutex_;
    std::condition_variable countEnded_;
    std::set<std::string> counting_;  // searches being counted now
    std::map<std::string, Settled> settled_;
};

// Drops the kept totals of every search of the process: after a change to rows of older days
// (an administrator's reset), which the table shapes do not show.
void forgetEveryKeptTotal();

}  // namespace vakor::db
