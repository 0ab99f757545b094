// Totals of call searches: their statements and the code that counts and keeps them. Counting the
// distinct calls of millions of rows takes seconds, and a search asks for its total on every
// page, so totals are kept per search. Recorded calls are
// added, not edited, and new ones start near the newest stored start: a kept total is split at a
// boundary a day or two before the newest start, the part up to the boundary is kept, and the
// part after it is counted again every time. The kept part is trusted only while every table
// still holds the same number of rows up to the boundary, and for a limited time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/search_page.h"
#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/kept_totals.h"

namespace vakor::calls {

inline constexpr std::chrono::minutes kSearchTotalLifetime = db::kKeptTotalLifetime;

// The number of distinct calls the search's deduplication keeps, counted from the stored key
// columns alone, without building call rows: the stored start is the start time's digits, so its
// distinct values are the distinct start times. With a start limit, the calls inside it.
// `tables` must not be empty.
db::Statement buildKeyCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                     std::optional<StartLimit> limit = std::nullopt);
// The same count over the kept part of a total: the calls with a stored start up to `boundary`
// and those without one. Written so that counting most of a table reads it in stored order
// rather than through the start index.
db::Statement buildKeptPartCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                          std::int64_t boundary);
// Columns AllRows (every row of the table) and RecentRows (rows with a stored start after `start`),
// and Newest (the newest stored start, NULL for an empty table).
db::Statement buildTableShapeStatement(const std::string& table, std::int64_t start);

// The number of distinct calls a search matches (within the limit when given), counted afresh.
Result<std::int64_t> countSearchCalls(db::Execer& db, const std::vector<std::string>& tables,
                                      const SearchFilters& filters, std::optional<StartLimit> limit = std::nullopt);

// The kept totals of call searches (server/db/kept_totals.h), split at a boundary a day or two
// before the newest stored start.
class SearchTotalCache {
public:
    using Clock = db::KeptTotals::Clock;

    explicit SearchTotalCache(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // The same number as countSearchCalls, unless a call inside the kept part was edited since
    // it was counted: then it may lag behind for up to kSearchTotalLifetime. Only the count line
    // may take it; the calls listed never depend on it.
    Result<std::int64_t> total(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters);

    // As total when the search's kept total can be used now, else none (the total is pending):
    // nothing older than the last day or two is counted and no running count is waited for.
    Result<std::optional<std::int64_t>> totalOrPending(db::Execer& db, const std::vector<std::string>& tables,
                                                       const SearchFilters& filters);

    // Whether the search's totals are kept at all: not those over the played mark, which playing
    // a call changes in place however old the call.
    static bool keeps(const SearchFilters& filters);

    // As total, but the kept part is counted afresh once it is `maxAge` old: a worker's way of
    // keeping a total from running out before a user asks for it.
    Result<std::int64_t> refresh(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 std::chrono::steady_clock::duration maxAge);

private:
    db::KeptTotals kept_;
};

// The cache the server's search handlers share.
SearchTotalCache& processSearchTotals();

// A page's total as a plan takes it: the number, none when it is pending, and where it came from.
struct SearchTotal {
    std::optional<std::int64_t> calls;
    TotalSource source = TotalSource::Counted;
};

// The total of a search for one of its pages. With `totals` and a pending total allowed: the kept
// total when it can be used now, else pending. With `totals` alone: through the kept totals when
// the search's totals are kept. Otherwise counted afresh.
Result<SearchTotal> totalForPage(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 SearchTotalCache* totals, PendingTotal pending);

}  // namespace vakor::calls
