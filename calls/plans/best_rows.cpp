#include "calls/plans/best_rows.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "calls/call_record.h"
#include "calls/one_row_per_call.h"
#include "server/db/heavy_reads.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// The candidates' starts go into the statement as parameters (SQL Server takes 2100 at most).
constexpr std::size_t kMaxCandidateStarts = 1000;

// The columns of the kept rows in the calls statement, the stored start as StartKey.
constexpr std::array<std::string_view, 11> kCallColumns = {"tbl",      "StartKey", "DurationSec", "DialedNumber",
                                                           "CallerID", "CallType", "CardID",      "ChannelID",
                                                           "CallID",   "Played",   "PhoneBookName"};

// The order's columns (with the stored start as StartKey) and each one's value in `values`.
std::vector<std::pair<std::string, const db::Value*>> orderKeys(const SortClause& sort, const OrderValues& values) {
    auto valueOf = [&](std::string_view column) -> const db::Value* {
        if (column == sort.column) return &values.sortValue;
        if (column == "CallDateTime") return &values.start;
        return column == "DialedNumber" ? &values.dialled : &values.caller;
    };
    auto stored = [](std::string_view column) { return std::string(column == "CallDateTime" ? "StartKey" : column); };
    std::vector<std::pair<std::string, const db::Value*>> keys{{stored(sort.column), valueOf(sort.column)}};
    for (std::string_view key : {"CallDateTime", "DialedNumber", "CallerID"}) {
        if (key != sort.column) keys.emplace_back(stored(key), valueOf(key));
    }
    return keys;
}

std::string paramOf(const db::Value& value, db::Params& params) {
    return db::addParam(params, std::visit([](const auto& v) -> db::Param { return v; }, value));
}

// The rows of `alias` that come after `after` in the search's order, as searchOrder sorts them:
// NULL before every value ascending, after every value descending.
std::string afterCondition(const SortClause& sort, std::string_view alias, const OrderValues& after,
                           db::Params& params) {
    const bool ascending = sort.direction == "asc";
    std::string condition;
    auto keys = orderKeys(sort, after);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const std::string column = std::string(alias) + "." + key->first;
        const db::Value& value = *key->second;
        std::string beyond, equal;
        if (db::isNull(value)) {
            beyond = ascending ? column + " IS NOT NULL" : "1 = 0";
            equal = column + " IS NULL";
        } else {
            std::string p = paramOf(value, params);
            beyond = ascending ? column + " > " + p : "(" + column + " < " + p + " OR " + column + " IS NULL)";
            equal = column + " = " + p;
        }
        condition = condition.empty() ? beyond : "(" + beyond + " OR (" + equal + " AND " + condition + "))";
    }
    return condition;
}

// The kept rows of the calls that each table's best `count` rows (after `after`) name, in the
// search's order, up to the first table's edge; whether an edge was met. None when the calls
// named are too many for one statement.
struct BestRowsRead {
    db::Rows kept;
    bool edgeMet = false;
};

Result<std::optional<BestRowsRead>> readBestRows(db::Execer& db, const std::vector<std::string>& tables,
                                                 const SearchFilters& filters, std::int64_t count,
                                                 const std::optional<OrderValues>& after) {
    const SortClause sort = getSortClause(filters);
    std::set<std::int64_t> starts;
    bool withoutStart = false;
    std::vector<OrderValues> edges;
    // Each table is read through for its best rows: on the pooled handle two tables at a time.
    auto read = db::eachHeavyRead<db::Rows>(db, tables.size(), [&](std::size_t i) {
        db::Statement statement = buildTableBestStatement(tables[i], filters, count, after);
        return db.query(statement.sql, statement.params);
    });
    for (auto& rows : read) {
        if (!rows) return wrap("best rows", rows.error());
        int start = rows->columnIndex("StartKey");
        if (start < 0) return Error{"best rows: missing order column"};
        for (const auto& row : rows->rows) {
            const db::Value& value = row[static_cast<std::size_t>(start)];
            if (db::isNull(value)) withoutStart = true;
            else starts.insert(db::toInt(value));
        }
        if (starts.size() > kMaxCandidateStarts) return std::optional<BestRowsRead>{};
        if (static_cast<std::int64_t>(rows->rows.size()) >= count) {
            auto edge = orderValuesOf(*rows, rows->rows.size() - 1, sort);
            if (!edge) return Error{"best rows: missing order column"};
            edges.push_back(std::move(*edge));
        }
    }
    if (starts.empty() && !withoutStart) return std::optional<BestRowsRead>{BestRowsRead{}};  // nothing matches

    db::Statement statement = buildBestRowsCallsStatement(
        tables, filters, std::vector<std::int64_t>(starts.begin(), starts.end()), withoutStart, edges, after);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("candidate calls", rows.error());
    int edge = rows->columnIndex("Edge");
    if (edge < 0) return Error{"candidate calls: no Edge column"};
    BestRowsRead result{{rows->columns, {}}, false};
    for (auto& row : rows->rows) {
        if (db::toInt(row[static_cast<std::size_t>(edge)]) == 1) {
            result.edgeMet = true;
            break;
        }
        result.kept.rows.push_back(std::move(row));
    }
    return std::optional<BestRowsRead>{std::move(result)};
}

}  // namespace

std::optional<OrderValues> orderValuesOf(const db::Rows& rows, std::size_t index, const SortClause& sort) {
    int sortValue = rows.columnIndex(sort.column == "CallDateTime" ? "StartKey" : sort.column);
    int start = rows.columnIndex("StartKey"), dialled = rows.columnIndex("DialedNumber");
    int caller = rows.columnIndex("CallerID");
    if (sortValue < 0 || start < 0 || dialled < 0 || caller < 0) return std::nullopt;
    const auto& row = rows.rows[index];
    auto at = [&](int column) { return row[static_cast<std::size_t>(column)]; };
    return OrderValues{at(sortValue), at(start), at(dialled), at(caller)};
}

db::Statement buildTableBestStatement(const std::string& table, const SearchFilters& filters, std::int64_t count,
                                      const std::optional<OrderValues>& after) {
    db::WhereClause where = buildWhereParams(filters);
    SortClause sort = getSortClause(filters);
    std::string top = db::addParam(where.params, count);
    std::string following = after ? " WHERE " + afterCondition(sort, "b", *after, where.params) : "";
    // The derived table makes the order's names the call row's columns (CallerID is the stored
    // column with '' for NULL), on both engines.
    return {"SELECT TOP (" + top + ") b.* FROM (" + storedCallRowSelect(table) +
                (where.text.empty() ? "" : " " + where.text) + ") b" + following + " ORDER BY " +
                searchOrder(sort, "b", "StartKey"),
            std::move(where.params)};
}

db::Statement buildBestRowsCallsStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                          const std::vector<std::int64_t>& starts, bool withoutStart,
                                          const std::vector<OrderValues>& edges,
                                          const std::optional<OrderValues>& after) {
    db::WhereClause where = buildWhereParams(filters);
    SortClause sort = getSortClause(filters);
    const std::string start(kStoredStartColumn);
    const std::string prefix = where.text.empty() ? " WHERE " : " " + where.text + " AND ";
    std::string combined;
    auto addPart = [&](const std::string& condition) {
        for (const auto& table : tables) {
            if (!combined.empty()) combined += " UNION ALL ";
            combined += storedCallRowSelect(table) + prefix + condition;
        }
    };
    if (!starts.empty()) {
        std::string list;
        for (std::int64_t value : starts) list += (list.empty() ? "" : ", ") + db::addParam(where.params, value);
        addPart(start + " IN (" + list + ")");
    }
    // Apart from the list, so that each part is answered through the start index.
    if (withoutStart) addPart(start + " IS NULL");

    std::string marked = "SELECT ";
    for (auto column : kCallColumns) marked += "d." + std::string(column) + ", ";
    marked += "0 AS Edge FROM Deduped d WHERE d.rn = 1";
    if (after) marked += " AND " + afterCondition(sort, "d", *after, where.params);
    auto valueOf = [&](const db::Value& value) -> std::string {
        return db::isNull(value) ? "NULL" : paramOf(value, where.params);
    };
    for (const auto& edge : edges) {
        marked += " UNION ALL SELECT ";
        for (auto column : kCallColumns) {
            if (column == sort.column) marked += valueOf(edge.sortValue);
            else if (column == "StartKey") marked += valueOf(edge.start);
            else if (column == "DialedNumber") marked += valueOf(edge.dialled);
            else if (column == "CallerID") marked += valueOf(edge.caller);
            else marked += "NULL";
            marked += ", ";
        }
        marked += "1";
    }

    std::string selected;
    for (auto column : kCallColumns) {
        selected += ", ";
        if (column == "StartKey") selected += startTimeExpression("m.StartKey") + " AS CallDateTime, ";
        selected += "m." + std::string(column);
    }
    return {"WITH Combined AS (" + combined + "), Deduped AS (" + numberedCallRows("Combined") +
                "), Marked AS (" + marked + ") SELECT m.Edge" + selected + " FROM Marked m ORDER BY " +
                searchOrder(sort, "m", "StartKey") + ", m.Edge",
            std::move(where.params)};
}

Result<std::optional<SearchPage>> bestRowsPage(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                                               ChannelNameCache& names, SearchTotalCache* totals,
                                               PendingTotal pending) {
    const std::int64_t pageEnd = page * perPage;
    auto read = readBestRows(db, tables, filters, pageEnd, std::nullopt);
    if (!read) return read.error();
    if (!*read) return std::optional<SearchPage>{};
    // An unread call could come before the page's end.
    auto& kept = (*read)->kept.rows;
    if ((*read)->edgeMet && static_cast<std::int64_t>(kept.size()) < pageEnd) return std::optional<SearchPage>{};

    db::Rows pageRows{(*read)->kept.columns, {}};
    const auto first = static_cast<std::size_t>(pageEnd - perPage);
    for (std::size_t i = first; i < kept.size() && i < static_cast<std::size_t>(pageEnd); ++i) {
        pageRows.rows.push_back(std::move(kept[i]));
    }
    SearchPage result;
    result.plan = SearchPlan::BestRows;
    result.calls = scanCallRows(db, pageRows, names);
    if (result.calls.empty()) return std::optional<SearchPage>{std::move(result)};  // past the last call: total 0

    auto total = totalForPage(db, tables, filters, totals, pending);
    if (!total) return wrap("count query", total.error());
    result.totalSource = total->source;
    if (total->calls) {
        // A kept total may lag behind an edited call: it never falls short of the calls listed.
        const auto listed = pageEnd - perPage + static_cast<std::int64_t>(result.calls.size());
        result.total = std::max(*total->calls, listed);
    }
    return std::optional<SearchPage>{std::move(result)};
}

Result<std::optional<CallBatch>> bestRowsAfter(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters, const std::optional<OrderValues>& after,
                                               std::int64_t most, ChannelNameCache& names) {
    // The tables' best rows together name no more calls than one statement takes.
    const auto perTable = std::max<std::int64_t>(
        1, std::min<std::int64_t>(most, static_cast<std::int64_t>(kMaxCandidateStarts / std::max<std::size_t>(tables.size(), 1))));
    auto read = readBestRows(db, tables, filters, perTable, after);
    if (!read) return read.error();
    if (!*read) return std::optional<CallBatch>{};
    db::Rows& kept = (*read)->kept;
    if ((*read)->edgeMet && kept.rows.empty()) return std::optional<CallBatch>{};  // nothing settled before an edge
    if (static_cast<std::int64_t>(kept.rows.size()) > most) kept.rows.resize(static_cast<std::size_t>(most));

    CallBatch batch;
    batch.read = static_cast<std::int64_t>(kept.rows.size());
    if (!kept.rows.empty()) {
        batch.last = orderValuesOf(kept, kept.rows.size() - 1, getSortClause(filters));
        if (!batch.last) return Error{"candidate calls: missing order column"};
    }
    batch.calls = scanCallRows(db, kept, names);
    return std::optional<CallBatch>{std::move(batch)};
}

}  // namespace vakor::calls
