// Running the call search: the table discovery, the choice of the plan that reads a page (the
// plans are in plans/, one file each) and of where its total comes from, and the count-only search.
#pragma once

#include <cstdint>

#include "calls/call_record.h"
#include "calls/channel_names.h"
#include "calls/search_page.h"
#include "calls/search_query.h"
#include "calls/search_totals.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// The plan a page of a search is read by first (see the definition for why).
SearchPlan choosePlan(const SortClause& sort, std::int64_t perPage);

// One page (from 1) of the deduplicated calls of every call table; every matching call when
// perPage is not positive. Rows that do not scan are skipped. Channel names come from `names`.
// Totals come through `totals` when given, else they are counted afresh; with a pending total
// allowed (and `totals`), a total not kept now is left pending. The calls and the total are
// those of the reference statement (reference_statements.h) run alone.
Result<SearchPage> searchTables(db::Execer& db, std::int64_t page, std::int64_t perPage, const SearchFilters& filters,
                                ChannelNameCache& names = processChannelNames(), SearchTotalCache* totals = nullptr,
                                PendingTotal pending = PendingTotal::Refused);

// The number of calls the search's deduplication keeps: the count-only search.
Result<std::int64_t> countCalls(db::Execer& db, const SearchFilters& filters, SearchTotalCache* totals = nullptr);

}  // namespace vakor::calls
