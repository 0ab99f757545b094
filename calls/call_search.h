// Running the call search: discovery, one statement per page, and scanning the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "calls/call_record.h"
#include "calls/channel_names.h"
#include "calls/search_query.h"
#include "calls/search_totals.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

struct SearchPage {
    std::vector<CallRecord> calls;
    // The window count of the page's rows; 0 when the page lies beyond the last row.
    std::int64_t total = 0;
    // The total was left for the caller to ask for (TotalWhen::Later); `total` holds nothing.
    bool totalPending = false;
};

// When a search's total is taken. Counting a search over millions of calls takes seconds; a
// caller that can show the page first and ask for the total apart (the count-only search) takes
// it Later: the total comes with the page only when it is kept or the page itself tells it.
enum class TotalWhen { WithPage, Later };

// One page (from 1) of the deduplicated calls of every call table; every matching call when
// perPage is not positive. Rows that do not scan are skipped. Channel names come from `names`,
// the process-wide cache unless a test gives its own. Totals come from `totals` when given, else
// they are counted afresh. The calls and the total are those of the page statement run alone;
// with TotalWhen::Later (and `totals`) the total may be left pending.
Result<SearchPage> searchTables(db::Execer& db, std::int64_t page, std::int64_t perPage, const SearchFilters& filters,
                                ChannelNameCache& names = processChannelNames(), SearchTotalCache* totals = nullptr,
                                TotalWhen when = TotalWhen::WithPage);

// A start that the first `rank` calls inside `within` of a search by date reach, newest first
// (oldest first): the `rank`-th matching start of the table that reaches the shortest way back
// (or forward). That table alone holds `rank` rows inside the limit, so unless it stores calls
// twice the limit holds at least `rank` calls. None when no table has that many matching rows.
Result<std::optional<StartLimit>> startLimitFor(db::Execer& db, const std::vector<std::string>& tables,
                                                const SearchFilters& filters, bool newestFirst, std::int64_t rank,
                                                const StartLimits& within = {});

// The number of calls the search's deduplication keeps, without rows.
Result<std::int64_t> buildCountQuery(db::Execer& db, const SearchFilters& filters, SearchTotalCache* totals = nullptr);

// Reads every row of a call listing, skipping the ones that do not scan; the last TotalCnt seen
// goes into `total` when given.
std::vector<CallRecord> scanCallRows(db::Execer& db, const db::Rows& rows, ChannelNameCache& names,
                                     std::int64_t* total = nullptr);

}  // namespace vakor::calls
