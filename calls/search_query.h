// The call search statement builder: the filters of the calls page become one parameterised
// statement over the union of all call tables, with duplicates removed, sorted and paged, plus a
// statement that only counts. Filter values travel as parameters; the only variable parts of the
// text are table names that passed the call-table pattern and a sort column and direction taken
// from fixed lists. Every statement of the call search is written here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db/statement.h"

namespace vakor::calls {

// The filters as the calls page sends them; all text, echoed back in the search answer.
struct SearchFilters {
    std::string phone;        // part of the dialled or calling number
    std::string dateFrom;     // YYYY-MM-DD
    std::string dateTo;       // YYYY-MM-DD
    std::string fromTime;     // HH:MM
    std::string toTime;       // HH:MM
    std::string type;         // call type key or "all"
    std::string minDuration;  // seconds, decimal text
    std::string maxDuration;  // seconds, decimal text
    std::string serverId;     // decimal text
    std::string channelId;    // decimal text; "" or "all" (or anything unreadable) is any channel
    std::optional<bool> played;  // absent is any call; false also takes calls never marked
    std::string sortBy = "date";
    std::string sortOrder = "desc";
};

// Takes each filter only when it is a JSON string; sort_by and sort_order default to "date" and
// "desc" when missing or not a string. Nothing is trimmed. channel_id is also taken as a JSON
// whole number, played only as a JSON boolean; both are echoed only when sent.
SearchFilters buildSearchFilters(const nlohmann::json& request);
nlohmann::ordered_json toJson(const SearchFilters& filters);

// The conditions in their fixed order (phone, dates, time of day, type, durations, server,
// channel, played), numbering parameters as they are added.
db::WhereClause buildWhereParams(const SearchFilters& filters);

struct SortClause {
    std::string column;     // a call row column
    std::string direction;  // "asc" or "desc"
};

SortClause getSortClause(const SearchFilters& filters);

// The tables that may go into a call search: discovered names that match the call-table pattern
// (the bare prefix included), in their discovered order.
std::vector<std::string> searchableTables(const std::vector<std::string>& discovered);

// A limit on the stored start time (yyyyMMddHHmmss) added to every table's conditions. A call's
// stored rows share its start, so such a limit keeps or drops whole calls and never changes which
// row of a call is kept. Calls without a stored start sort before every other in an ascending
// search and after every other in a descending one, so the sides pair up: AtOrAfter with
// BeforeOrNull (newest first), AtOrBeforeOrNull with After (oldest first); NotAfter is
// AtOrBeforeOrNull written so that counting most of a table reads it in stored order.
// Before, AtOrBefore and Known (any stored start; `start` unused) leave out the calls without
// one, Unknown (`start` unused) keeps only those: an export walks the calls in ranges of starts.
struct StartLimit {
    enum class Side { AtOrAfter, BeforeOrNull, AtOrBeforeOrNull, After, NotAfter, Before, AtOrBefore, Known, Unknown };
    Side side;
    std::int64_t start;
};
// Several limits at once: the calls inside every one of them.
using StartLimits = std::vector<StartLimit>;

// The page statement: the union of the tables' call rows, one row per call (start time, dialled
// and calling number), the kept row being the one of the table whose name sorts first (then the
// smallest call id); the window count as TotalCnt; sorted; paged with OFFSET/FETCH when
// perPage > 0. `tables` must not be empty.
db::Statement buildSearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                               std::int64_t page, std::int64_t perPage);
// The same calls, order and TotalCnt, worked out on the stored columns: calls are told apart and
// ordered by the stored start (whose digits are the start time), and only the page's rows have
// their start time built. With a start limit the statement sees only the calls inside it.
db::Statement buildStoredKeySearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                        std::int64_t page, std::int64_t perPage,
                                        std::optional<StartLimit> limit = std::nullopt);
db::Statement buildStoredKeySearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                        std::int64_t page, std::int64_t perPage, const StartLimits& limits);
// The number of distinct calls the search's deduplication keeps, as the page statement's window
// would count them. `tables` must not be empty.
db::Statement buildCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters);
// The same number counted from the stored key columns alone, without building call rows: the
// stored start is the start time's digits, so its distinct values are the distinct start times.
// With a start limit, the calls inside it. `tables` must not be empty.
db::Statement buildKeyCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                 std::optional<StartLimit> limit = std::nullopt);

// A search sorted by another column than the start reads, from each table, only the best rows
// up to the page's end in the search's order (the sort column, then the stored start, dialled and
// calling number); those rows name the calls that may reach the page. The table's `count` best
// matching rows, in that order, with the stored call row's columns (StartKey for the start).
db::Statement buildTableBestStatement(const std::string& table, const SearchFilters& filters, std::int64_t count);

// The order's values of one row: its sort column, stored start, dialled and calling number.
struct OrderValues {
    db::Value sortValue, start, dialled, caller;
};

// Every call with a stored start among `starts` (and, with `withoutStart`, every call without
// one), each as its kept row, as the page statement keeps it: every stored row of a call shares
// its start, so all of a call's rows are read and the kept one is the page statement's. With
// them, one row (Edge 1, other columns NULL) for each of `edges`, placed after the kept rows equal
// to it; the kept rows have Edge 0. All sorted in the search's order, with CallDateTime built.
// `starts` and `withoutStart` must not both be empty; `tables` must not be empty.
db::Statement buildCandidateCallsStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                           const std::vector<std::int64_t>& starts, bool withoutStart,
                                           const std::vector<OrderValues>& edges);

// The stored start of the table's `rank`-th (from 1) matching row with a stored start within the
// limit, newest first or oldest first; no row when fewer rows match. The table's start-time index
// answers it by reading `rank` rows.
db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                  std::int64_t rank, std::optional<StartLimit> limit = std::nullopt);
db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                  std::int64_t rank, const StartLimits& limits);
// The table's newest (or oldest) stored start as StartKey; NULL for an empty table.
db::Statement buildStartEdgeStatement(const std::string& table, bool newest);

// Columns AllRows (every row of the table) and RecentRows (rows with a stored start after `start`),
// and Newest (the newest stored start, NULL for an empty table).
db::Statement buildTableShapeStatement(const std::string& table, std::int64_t start);

// The newest calls of one table, `perPage + 1` rows from `offset`, so the caller learns whether
// more exist.
db::Statement buildLatestStatement(const std::string& table, std::int64_t offset, std::int64_t perPage);

}  // namespace vakor::calls
