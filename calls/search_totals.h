// Totals of call searches. Counting the distinct calls of millions of rows takes seconds, and a
// search asks for its total on every page, so totals are kept per search. Recorded calls are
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

#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/kept_totals.h"

namespace vakor::calls {

inline constexpr std::chrono::minutes kSearchTotalLifetime = db::kKeptTotalLifetime;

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

    // As total when the search's kept total can be used now, else none: nothing older than the
    // last day or two is counted and no running count is waited for.
    Result<std::optional<std::int64_t>> keptTotal(db::Execer& db, const std::vector<std::string>& tables,
                                                  const SearchFilters& filters);

    // As total, but the kept part is counted afresh once it is `maxAge` old: a worker's way of
    // keeping a total from running out before a user asks for it.
    Result<std::int64_t> refresh(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 std::chrono::steady_clock::duration maxAge);

private:
    db::KeptTotals kept_;
};

// The cache the server's search handlers share.
SearchTotalCache& processSearchTotals();

}  // namespace vakor::calls
