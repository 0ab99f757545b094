// The start-limited plan, for searches sorted by the start. Every stored row of a call shares its
// start, so a limit on the stored start keeps or drops whole calls, and the calls inside a limit
// come first in the search's order. The plan finds the start that the page's end reaches (the
// page's end-th start of the table that reaches the shortest way), reads the whole union inside
// that limit only, and keeps the page when the limit holds every call up to the page's end, or
// when no matching call lies beyond it. Each table costs a few index probes, whatever its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/channel_names.h"
#include "calls/search_page.h"
#include "calls/search_query.h"
#include "calls/search_totals.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// The stored start of the table's `rank`-th (from 1) matching row with a stored start within the
// limits, newest first or oldest first; no row when fewer rows match. The table's start index
// answers it by reading `rank` rows.
db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                      std::int64_t rank, std::optional<StartLimit> limit = std::nullopt);
db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                      std::int64_t rank, const StartLimits& limits);
// The table's newest (or oldest) stored start as StartKey; NULL for an empty table.
db::Statement buildStartEdgeStatement(const std::string& table, bool newest);

// A start that the first `rank` calls inside `within` of a search by date reach, newest first
// (oldest first): the `rank`-th matching start of the table that reaches the shortest way back
// (or forward). That table alone holds `rank` rows inside the limit, so unless it stores calls
// twice the limit holds at least `rank` calls. None when no table has that many matching rows.
Result<std::optional<StartLimit>> startLimitFor(db::Execer& db, const std::vector<std::string>& tables,
                                                const SearchFilters& filters, bool newestFirst, std::int64_t rank,
                                                const StartLimits& within = {});

// The plan's page (from 1, perPage > 0) of a search sorted by the start, with its total (see
// search_totals.h's totalForPage); none when the limit cannot settle the page, which the whole
// union then answers. A kept total only chooses where to look and fills the count line: the calls
// listed are always the database's own.
Result<std::optional<SearchPage>> startLimitedPage(db::Execer& db, const std::vector<std::string>& tables,
                                                   const SearchFilters& filters, std::int64_t page,
                                                   std::int64_t perPage, ChannelNameCache& names,
                                                   SearchTotalCache* totals, PendingTotal pending);

}  // namespace vakor::calls
