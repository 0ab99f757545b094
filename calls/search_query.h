// The call search's filters and the parts every statement of the search is built from: the
// filters of the calls page as conditions with their values as parameters, the sort, the call
// tables that may be searched, limits on the stored start, and the union of the tables' rows.
// The only variable parts of a statement's text are table names that passed the call-table
// pattern and a sort column and direction taken from fixed lists. The statements themselves are
// written beside the code that sends them: one file per plan in plans/, the totals' in
// search_totals.h, and the reference statements of the tests in reference_statements.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The column that holds a call's stored start (yyyyMMddHHmmss as a number, server/core/stored_start.h).
inline constexpr std::string_view kStoredStartColumn = "GregorianStartSaveDateTime";

// A limit on the stored start added to every table's conditions. A call's stored rows share its
// start, so such a limit keeps or drops whole calls and never changes which row of a call is
// kept. Calls without a stored start sort before every other in an ascending search and after
// every other in a descending one, so the sides pair up: AtOrAfter with BeforeOrNull (newest
// first), AtOrBeforeOrNull with After (oldest first). Before and AtOrBefore leave out the calls
// without a start, Known keeps every call with one and Unknown only those without (for those two
// `start` is unused): the export walks the calls in ranges of starts.
struct StartLimit {
    enum class Side { AtOrAfter, BeforeOrNull, AtOrBeforeOrNull, After, Before, AtOrBefore, Known, Unknown };
    Side side;
    std::int64_t start;
};
// Several limits at once: the calls inside every one of them.
using StartLimits = std::vector<StartLimit>;

// The filters' conditions followed by one condition per limit, numbering parameters on.
db::WhereClause whereWithin(const SearchFilters& filters, const StartLimits& limits);

// `select(table) where` for every table, joined by UNION ALL. `tables` passed searchableTables.
std::string unionOfTables(const std::vector<std::string>& tables, const std::string& where,
                          std::string (*select)(std::string_view table));

// The call row (call_record.h) with the stored start as StartKey in place of CallDateTime.
std::string storedCallRowSelect(std::string_view table);

// The search's order on the columns of `alias`: the sort column, then the rest of the call's key
// (start, dialled and calling number) in the same direction. Every kept row has a distinct key,
// so the order is total: pages read one by one neither repeat nor skip a call that ties on the
// sort column. The start is the column `startColumn` (CallDateTime or StartKey).
std::string searchOrder(const SortClause& sort, std::string_view alias = "d",
                        std::string_view startColumn = "CallDateTime");

}  // namespace vakor::calls
