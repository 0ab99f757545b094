// The reference statements of the call search: a page and a count written the plain way, one
// statement over the union of every call table that keeps one row per call, counts and sorts
// them all. The server never sends them: the equality tests and the bench compare what the
// search's plans answer with them, and the site self-check compiles them, so that the plain
// meaning of a search is written down once in SQL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calls/search_query.h"
#include "server/db/statement.h"

namespace vakor::calls {

// The union of the tables' call rows, one row per call (one_row_per_call.h), with the window
// count as TotalCnt, sorted, and paged with OFFSET/FETCH when perPage > 0. `tables` must not be
// empty.
db::Statement buildReferenceSearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                            std::int64_t page, std::int64_t perPage);

// The number of distinct calls the page's window counts. `tables` must not be empty.
db::Statement buildReferenceCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters);

}  // namespace vakor::calls
