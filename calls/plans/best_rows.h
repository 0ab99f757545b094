// The best-rows plan, for searches sorted by another column than the start (duration, numbers,
// type, card, channel). Each table gives its best rows in the search's order up to the page's
// end; those rows name the only calls that may reach the page. The calls they name are read
// whole, so each gets its kept row (one_row_per_call.h), and the page is settled when enough of
// them come no later than every table's last best row (its edge): the rows of a table that are
// not among its best all come after its edge. Each table is read through once for its best rows,
// but the union is never sorted whole. The export walks a search the same way, a batch after the
// last call it gave.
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

// The order's values of one row: its sort column, stored start, dialled and calling number.
struct OrderValues {
    db::Value sortValue, start, dialled, caller;
};

// The table's `count` best matching rows in the search's order (the sort column, then the
// stored start, dialled and calling number), with the stored call row's columns (StartKey for
// the start); with `after`, only rows that come after it in that order.
db::Statement buildTableBestStatement(const std::string& table, const SearchFilters& filters, std::int64_t count,
                                      const std::optional<OrderValues>& after = std::nullopt);

// Every call with a stored start among `starts` (and, with `withoutStart`, every call without
// one), each as its kept row; with `after`, only the calls whose kept row comes after it. With
// them, one row (Edge 1, other columns NULL) for each of `edges`, placed after the kept rows equal
// to it; the kept rows have Edge 0. All sorted in the search's order, with CallDateTime built and
// the stored start as StartKey. `starts` and `withoutStart` must not both be empty; `tables` must
// not be empty.
db::Statement buildBestRowsCallsStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                          const std::vector<std::int64_t>& starts, bool withoutStart,
                                          const std::vector<OrderValues>& edges,
                                          const std::optional<OrderValues>& after = std::nullopt);

// The plan's page (from 1, perPage > 0), with its total (search_totals.h's totalForPage); none
// when the best rows cannot settle the page, which the whole union then answers.
Result<std::optional<SearchPage>> bestRowsPage(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                                               ChannelNameCache& names, SearchTotalCache* totals,
                                               PendingTotal pending);

// Up to `most` calls that follow `after` (from the first call without it) in the search's order,
// and the order's values of the last of them; no calls once every call has been given. None when
// the best rows cannot settle the next calls.
struct CallBatch {
    std::vector<CallRecord> calls;
    std::optional<OrderValues> last;
    std::int64_t read = 0;  // the calls read, those whose row did not scan included
};
Result<std::optional<CallBatch>> bestRowsAfter(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters, const std::optional<OrderValues>& after,
                                               std::int64_t most, ChannelNameCache& names);

// The order's values of a row of a statement that has the columns StartKey, DialedNumber,
// CallerID and the sort column; none when one is missing.
std::optional<OrderValues> orderValuesOf(const db::Rows& rows, std::size_t index, const SortClause& sort);

}  // namespace vakor::calls
