// The whole-union plan: one statement over every matching row of every call table keeps one row
// per call, counts the calls (TotalCnt), sorts them all and cuts the page. It answers any search
// at the cost of reading and sorting every matching call: the search uses it for a list of every
// call and for the pages the other plans cannot settle. Within start limits the same statement
// reads only the calls inside them (the start-limited plan and the export's ranges).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/channel_names.h"
#include "calls/search_page.h"
#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// The calls at positions `offset` + 1 to `offset` + `count` of the search's order; every call from
// `offset` on when count is not positive.
struct CallWindow {
    std::int64_t offset = 0;
    std::int64_t count = 0;
};

// The union of the tables' call rows within `limits`, one row per call, with TotalCnt (the calls
// within the limits), the window's calls in the search's order with CallDateTime built from the
// stored start (kept as StartKey). Calls are told apart and ordered by the stored start, whose
// digits are the start time, and only the window's rows get a start time. `tables` must not be
// empty.
db::Statement buildWholeUnionStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                       CallWindow window, const StartLimits& limits = {});
// The page (from 1) of perPage calls; every call when perPage is not positive.
db::Statement buildWholeUnionStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                       std::int64_t page, std::int64_t perPage,
                                       std::optional<StartLimit> limit = std::nullopt);

// Runs a whole-union statement: its calls, rows that do not scan skipped, and TotalCnt as the total.
Result<SearchPage> runWholeUnionStatement(db::Execer& db, const db::Statement& statement, ChannelNameCache& names);

// The plan's page over every matching call: a heavy read (server/db/heavy_reads.h).
Result<SearchPage> wholeUnionPage(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                  std::int64_t page, std::int64_t perPage, ChannelNameCache& names);

}  // namespace vakor::calls
