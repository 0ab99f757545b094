/*
 * Builds and runs the SQL that lists, searches and counts call-center messages and matches a
 * message to recorded calls. The build functions touch no database: they return text with numbered
 * markers and the parameters in the same order, and the query functions run them and turn rows
 * into results. Tables are joined by UNION ALL with one clause repeated in each branch, so its
 * parameters are bound once and any later parameter must follow them. Page totals pass through one
 * store of kept totals shared by the whole process, while pages are read anew each time.
 */
#include "callcenter/callcenter_store.h"

#include <array>
#include <limits>

#include "calls/call_search.h"
#include "calls/channel_names.h"
#include "calls/call_tables.h"
#include "calls/search_query.h"
#include "server/core/integers.h"
#include "server/db/value_helpers.h"

namespace vakor::callcenter {
namespace {

// A valid message: decoded, and not deleted.
constexpr std::string_view kValidMessage = "Status = 1 AND (IsDeleted = 0 OR IsDeleted IS NULL)";

// The message columns every page reads, in the answer's order.
constexpr std::string_view kMessageColumns =
    "PhoneBookname, MessageID, Co, RawMessage, Status, StartDate, StartTime, Ext, Direction, CallNumber, CallerID, "
    "Ring, Duration, IsInternal, IsTransfer, IsNotAnswer, RelatedID, CallId, Pals, Comment, PhonebookId";

// The position of a branch's table among the searched ones: the last tie-breaker of the order.
constexpr std::string_view kTableOrderColumn = "CCTableOrder";

// Pairs the sort name a request may send with the column written into the SQL. Request text is
// only compared with `key`; it never becomes part of the ORDER BY itself.
struct SortColumn {
    std::string_view key;
    std::string_view column;
};
constexpr std::array<SortColumn, 4> kSortColumns = {{
    {"date", "StartDate"},
    {"time", "StartTime"},
    {"direction", "Direction"},
    {"duration", "Duration"},
}};

// These bounds fill in the side of a time range that was not sent. They are compared as HHmmss
// text.
constexpr std::string_view kDayStart = "000000";
constexpr std::string_view kDayEnd = "235959";
constexpr std::size_t kHoursAndMinutes = 4;

// Turns a sent date such as "2024-03-05" into "20240305", the form StartDate is compared in.
std::string withoutChar(std::string_view text, char removed) {
    std::string result;
    for (char c : text) {
        if (c != removed) result += c;
    }
    return result;
}

// A time bound without its colons; hours and minutes alone are completed to the first (or last)
// second of that minute.
std::string timeBound(std::string_view sent, std::string_view whole, std::string_view seconds) {
    if (sent.empty()) return std::string(whole);
    std::string digits = withoutChar(sent, ':');
    // "09:30" becomes "0930" and then "093000" as a first bound or "093059" as a last one, so the
    // whole minute is included. "09:30:15" has six digits and stays "093015".
    if (digits.size() == kHoursAndMinutes) digits += seconds;
    return digits;
}

// The sort column, then the rest of the start and the message id, all in one direction; the table
// position comes last when `withTable`.
std::string orderBy(const CCSort& sort, bool withTable) {
    // Sorting by duration, descending, gives "Duration DESC, StartDate DESC, StartTime DESC,
    // MessageID DESC". The added columns settle ties, so rows do not move between pages when many
    // share one duration.
    std::string direction = sort.ascending ? " ASC" : " DESC";
    std::string clause = sort.column + direction;
    for (std::string_view column : {"StartDate", "StartTime", "MessageID"}) {
        // SQL Server refuses a column named twice in ORDER BY, so the chosen one is left out of
        // the rest.
        if (column != sort.column) clause += ", " + std::string(column) + direction;
    }
    // Inside one table's branch the position is the same for each row and could break no tie; it
    // matters only across the union.
    if (withTable) clause += ", " + std::string(kTableOrderColumn) + direction;
    return clause;
}

// One table's rows; `select` is "SELECT " or "SELECT TOP (...) ".
std::string branchSelect(const std::string& table, std::size_t position, const db::WhereClause& where,
                         std::string_view select = "SELECT ") {
    // The position is written as a constant column, 0 for the first table, 1 for the next. Table
    // names cannot be parameters, so the name is put in through bracketName.
    std::string sql = std::string(select) + std::string(kMessageColumns) + ", " + std::to_string(position) + " AS " +
                      std::string(kTableOrderColumn) + " FROM " + db::bracketName(table);
    // The clause text already begins with WHERE; an empty one leaves the table unfiltered.
    if (!where.text.empty()) sql += " " + where.text;
    return sql;
}

std::string unionOfTables(const std::vector<std::string>& tables, const db::WhereClause& where) {
    std::string sql;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) sql += " UNION ALL ";
        sql += branchSelect(tables[i], i, where);
    }
    return sql;
}

// Each table's first `limitMarker` rows in the page's order: the rows of the whole order up to
// the end of the page are among them.
std::string unionOfTableHeads(const std::vector<std::string>& tables, const db::WhereClause& where,
                              const CCSort& sort, const std::string& limitMarker) {
    std::string sql;
    std::string selectTop = "SELECT TOP (" + limitMarker + ") ";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) sql += " UNION ALL ";
        // A branch of a UNION ALL cannot carry its own ORDER BY, so each limited select is wrapped
        // as a derived table. Each needs an alias: b0, b1 and so on.
        sql += "SELECT * FROM (" + branchSelect(tables[i], i, where, selectTop) + " ORDER BY " + orderBy(sort, false) + ") AS b" + std::to_string(i);
    }
    return sql;
}

// Rows before the page, and rows up to one past its end, held within 64 bits.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    // The builtin returns true when the result does not fit, and the largest value then stands in.
    // A huge page number thus gives a huge offset instead of a wrapped, negative one.
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::int64_t>::max();
    return product;
}
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

// The optional conditions in their fixed order, each taking the next parameter numbers.
void addFilters(db::WhereBuilder& where, const CCSearchRequest& r) {
    // One parameter serves both columns, so a phone filter takes a single number however often its
    // marker appears.
    if (!r.phone.empty()) {
        std::string p = where.add("%" + r.phone + "%");
        where.condition("(CallNumber LIKE " + p + " OR CallerID LIKE " + p + ")");
    }
    if (!r.dateFrom.empty()) where.condition("StartDate >= " + where.add(withoutChar(r.dateFrom, '-')));
    if (!r.dateTo.empty()) where.condition("StartDate <= " + where.add(withoutChar(r.dateTo, '-')));
    // One sent side is enough. With only a start of "08:00" the range is 080000 to 235959, and two
    // parameters are used in either case.
    if (!r.fromTime.empty() || !r.toTime.empty()) {
        std::string first = where.add(timeBound(r.fromTime, kDayStart, "00"));
        std::string last = where.add(timeBound(r.toTime, kDayEnd, "59"));
        where.condition("(StartTime >= " + first + " AND StartTime <= " + last + ")");
    }
    // Text that yields no number adds neither a condition nor a parameter, so the search goes on
    // without that filter.
    if (auto direction = parseDecimalInteger(r.direction)) where.condition("Direction = " + where.add(*direction));
    if (auto minimum = parseDecimalInteger(r.minDuration)) where.condition("Duration >= " + where.add(*minimum));
    if (auto maximum = parseDecimalInteger(r.maxDuration)) where.condition("Duration <= " + where.add(*maximum));
    if (!r.ext.empty()) where.condition("Ext LIKE " + where.add("%" + r.ext + "%"));
    // A constant condition: the numbering of the parameters stays as it is without the box.
    if (r.notAnswered) where.condition("(IsNotAnswer = 1)");
}

}  // namespace

Result<std::vector<std::string>> discoverCallCenterTables(db::Execer& db) {
    auto rows = db.query(kDiscoverCCTablesSql);
    if (!rows) return rows.error();
    std::vector<std::string> names;
    names.reserve(rows->rows.size());
    for (const auto& row : rows->rows) {
        // One unreadable name fails the whole discovery, so a table is not silently left out of
        // pages and totals.
        if (row.empty() || db::isNull(row[0])) return Error{"read table name: NULL"};
        names.push_back(db::toString(row[0]));
    }
    return names;
}

// No name means all the discovered tables. A given name replaces them and must match the table
// pattern, because it ends up in the SQL text; it is not looked up in the discovered list.
Result<std::vector<std::string>> searchedTables(const std::vector<std::string>& discovered, std::string_view named) {
    if (named.empty()) return discovered;
    if (!kCCTableRe.matches(named)) return Error{"invalid table name"};
    return std::vector<std::string>{std::string(named)};
}

CCSort ccSort(std::string_view sortBy, std::string_view direction) {
    // Only the exact text "asc" sorts upwards; anything else, an empty text included, sorts
    // downwards.
    CCSort sort{"StartDate", direction == "asc"};
    for (const auto& entry : kSortColumns) {
        // Without a match the column stays StartDate.
        if (entry.key == sortBy) sort.column = entry.column;
    }
    return sort;
}

db::WhereClause listingWhere() { return {"WHERE " + std::string(kValidMessage), {}}; }

db::WhereClause buildCCWhere(const CCSearchRequest& request) {
    db::WhereBuilder where;
    where.condition("(Status = 1)");
    where.condition("(IsDeleted = 0 OR IsDeleted IS NULL)");
    // The two conditions above take no parameters, so the filters start at @p1 here just as they
    // do in buildCCFilters.
    addFilters(where, request);
    return std::move(where).finish();
}

// Leaves validity out because buildCCTotalStatement tests it inside its SUM.
db::WhereClause buildCCFilters(const CCSearchRequest& request) {
    db::WhereBuilder where;
    addFilters(where, request);
    return std::move(where).finish();
}

// Both readings give the rows of one page and differ in how much each branch yields. For page 3 of
// 100 rows, the offset is 200 and 101 rows are fetched; PerTable also limits each table to its
// first 301 rows, since no later row of a table can reach that page.
db::Statement buildCCPageStatement(const std::vector<std::string>& tables, const db::WhereClause& where,
                                   const CCSort& sort, const web::Page& page, PageReading reading) {
    std::int64_t offset = saturatingProduct(page.number - 1, page.perPage);
    // The row beyond the page is how queryCCPage learns that another page follows.
    std::int64_t fetched = saturatingSum(page.perPage, 1);
    // The per-table limit takes the parameter after OFFSET and FETCH, so those two keep the
    // numbers that follow the conditions' own.
    std::string limitMarker = "@p" + std::to_string(where.params.size() + 3);
    std::string branches = reading == PageReading::PerTable ? unionOfTableHeads(tables, where, sort, limitMarker)
                                                            : unionOfTables(tables, where);
    db::Statement statement{"WITH Combined AS (" + branches + ") SELECT * FROM Combined ORDER BY " +
                                orderBy(sort, true) + " ",
                            where.params};
    // Paging must be added before the limit, as limitMarker was numbered on that order. With two
    // condition parameters, offset and fetch are @p3 and @p4 and the limit is @p5.
    db::appendPaging(statement, offset, fetched);
    if (reading == PageReading::PerTable) db::addParam(statement.params, saturatingSum(offset, fetched));
    return statement;
}

// Counts just what `where` selects and, unlike buildCCTotalStatement, adds no validity condition
// of its own.
db::Statement buildCCCountStatement(const std::vector<std::string>& tables, const db::WhereClause& where) {
    return {"WITH Combined AS (" + unionOfTables(tables, where) + ") SELECT COUNT(*) FROM Combined", where.params};
}

// Counts valid messages per table and adds the counts up. With a split it counts one side of a
// date boundary only. Each row belongs to exactly one side, so the two results add up to the
// unsplit total; rows without a date go with the older side, as they would otherwise be in
// neither.
db::Statement buildCCTotalStatement(const std::vector<std::string>& tables, const db::WhereClause& filters,
                                    std::optional<db::TotalSplit> split) {
    db::Params params = filters.params;
    std::string where = filters.text;
    if (split) {
        // Added after the filters' parameters, so the markers already in their text stay right:
        // with two filter parameters the boundary becomes @p3.
        std::string boundary = db::addParam(params, split->boundary);
        std::string side = split->side == db::TotalSplit::Side::After
                               ? "StartDate > " + boundary
                               : "(StartDate <= " + boundary + " OR StartDate IS NULL)";
        where += (where.empty() ? "WHERE " : " AND ") + side;
    }
    std::string counts;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) counts += " UNION ALL ";
        // SUM over no rows is NULL, which ISNULL turns into 0 for a table where nothing matches.
        counts += "SELECT ISNULL(SUM(CASE WHEN " + std::string(kValidMessage) +
                  " THEN 1 ELSE 0 END), 0) AS TableRows FROM " + db::bracketName(tables[i]);
        if (!where.empty()) counts += " " + where;
    }
    return {"SELECT SUM(TableRows) FROM (" + counts + ") AS c", std::move(params)};
}

// Describes a table in one row: all its rows, those after the boundary and its newest date.
// Deleted and invalid rows are counted too, since this follows the table and not the messages
// shown. Newest is NULL for an empty table.
db::Statement buildCCShapeStatement(const std::string& table, std::int64_t boundary) {
    std::string from = " FROM " + db::bracketName(table);
    return {"SELECT (SELECT COUNT(*)" + from + ") AS AllRows, (SELECT COUNT(*)" + from +
                " WHERE StartDate > @p1) AS RecentRows, (SELECT MAX(StartDate)" + from + ") AS Newest",
            {db::Param(boundary)}};
}

// Tests validity in the WHERE clause, where buildCCTotalStatement uses a sum; for one table
// without filters both give the same number.
db::Statement buildCCTableCountStatement(const std::string& table) {
    return {"SELECT COUNT(*) FROM " + db::bracketName(table) + " " + listingWhere().text, {}};
}

// All branches share @p1. Ordering by table makes the first row the same on each run if several
// tables hold the id, and findMessageCalls takes that first row.
db::Statement buildCallByIdStatement(const std::vector<std::string>& callTables, const std::string& callId) {
    std::string branches;
    for (const auto& table : callTables) {
        if (!branches.empty()) branches += " UNION ALL ";
        branches += calls::callRowSelect(table) + " WHERE CallID = @p1";
    }
    return {"WITH Found AS (" + branches + ") SELECT * FROM Found ORDER BY tbl, CallID", {db::guidParam(callId)}};
}

// Finds calls of one center that start within the two bounds, both included. With numbers given,
// either side of the call must equal one of them; without numbers, each call of that center in the
// window is a candidate.
db::Statement buildCandidateCallsStatement(const std::vector<std::string>& callTables, const CandidateQuery& query) {
    db::WhereBuilder where;
    where.condition("GregorianStartSaveDateTime >= " + where.add(query.fromStart));
    where.condition("GregorianStartSaveDateTime <= " + where.add(query.toStart));
    where.condition("ChannelID IN (SELECT ChannelID FROM OfflineChannel WHERE CallCenterCo = " + where.add(query.co) +
                    ")");
    // Skipped when empty, because `IN ()` is not valid SQL.
    if (!query.numbers.empty()) {
        std::string list;
        // Each number gets its own parameter, and the finished list of markers is used for both
        // columns without adding more.
        for (const auto& number : query.numbers) list += (list.empty() ? "" : ", ") + where.add(number);
        where.condition("(CallNumbers IN (" + list + ") OR CallerID IN (" + list + "))");
    }
    // The text goes into each branch while the parameters are handed over once, after the last use
    // of the text.
    db::WhereClause clause = std::move(where).finish();
    std::string branches;
    for (const auto& table : callTables) {
        if (!branches.empty()) branches += " UNION ALL ";
        branches += calls::callRowSelect(table) + " " + clause.text;
    }
    return {"WITH Found AS (" + branches + ") SELECT * FROM Found ORDER BY CallDateTime, tbl, CallID",
            std::move(clause.params)};
}

Result<std::vector<calls::CallRecord>> queryMappedCalls(db::Execer& db, const db::Statement& statement) {
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return rows.error();
    return calls::scanCallRows(db, *rows, calls::processChannelNames());
}

// Tries the message's own call id first and, if that finds nothing, looks for calls near its
// start. Missing tables, or too little to search by, give an empty list; only failures of the
// database are errors.
Result<std::vector<MappedCall>> findMessageCalls(db::Execer& db, const CCMapRequest& request,
                                                 std::chrono::seconds window) {
    auto discovered = calls::discoverTables(db);
    if (!discovered) return wrap("discover call tables", discovered.error());
    std::vector<std::string> callTables = calls::searchableTables(*discovered);
    if (callTables.empty()) return std::vector<MappedCall>{};

    if (!request.callId.empty()) {
        auto matched = queryMappedCalls(db, buildCallByIdStatement(callTables, request.callId));
        if (!matched) return wrap("matched call", matched.error());
        // An id that no table holds is not the end: the search goes on to the candidates below.
        if (!matched->empty()) {
            MappedCall exact{std::move(matched->front()), false, std::nullopt};
            auto start = startOf(exact.call.callDatetime);
            // The shift stays unset unless both the message and the call have a readable start.
            if (request.start && start) exact.shiftSeconds = secondsBetween(*request.start, *start);
            return std::vector<MappedCall>{std::move(exact)};
        }
    }
    if (request.co.empty() || !request.start) return std::vector<MappedCall>{};
    // The window reaches to both sides: with 300 seconds, calls from five minutes before the start
    // to five minutes after it are read.
    auto from = shiftedStart(*request.start, -window.count());
    auto to = shiftedStart(*request.start, window.count());
    if (!from || !to) return std::vector<MappedCall>{};
    auto found = queryMappedCalls(db, buildCandidateCallsStatement(callTables, {request.co, *from, *to, request.numbers}));
    if (!found) return wrap("candidate calls", found.error());
    return orderCandidates(std::move(*found), request.start);
}

Result<CCPage> queryCCPage(db::Execer& db, const std::vector<std::string>& tables, const db::WhereClause& where,
                           const CCSort& sort, const web::Page& page) {
    db::Statement statement = buildCCPageStatement(tables, where, sort, page);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return rows.error();
    CCPage result;
    result.scanned = scanCCMessages(*rows, page.perPage);
    auto& messages = result.scanned.messages;
    // For a page of 100, a 101st message means another page follows. It is cut off next, so the
    // answer never exceeds the page size.
    result.hasMore = static_cast<std::int64_t>(messages.size()) > page.perPage;
    if (result.hasMore) messages.resize(static_cast<std::size_t>(page.perPage));
    return result;
}

Result<std::int64_t> queryCCTotal(db::Execer& db, const std::vector<std::string>& tables,
                                  const db::WhereClause& filters, std::optional<db::TotalSplit> split) {
    db::Statement statement = buildCCTotalStatement(tables, filters, split);
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return row.error();
    // A row without a value is reported as an error, so it cannot pass for a real total of 0.
    if (row->values.empty()) return Error{"count: no value"};
    return db::toInt(row->values[0]);
}

// Asks table by table and keeps the shapes in the order of `tables`. The first failure ends the
// run, so a partial list is never returned.
Result<std::vector<db::TableShape>> queryCCShapes(db::Execer& db, const std::vector<std::string>& tables,
                                                  std::int64_t boundary) {
    std::vector<db::TableShape> shapes;
    for (const auto& table : tables) {
        db::Statement statement = buildCCShapeStatement(table, boundary);
        auto row = db.queryRow(statement.sql, statement.params);
        if (!row) return row.error();
        db::TableShape shape;
        shape.allRows = db::toInt(row->get("AllRows"));
        shape.recentRows = db::toInt(row->get("RecentRows"));
        // For an empty table the NULL is not turned into a number; `newest` keeps its initial
        // state.
        if (!db::isNull(row->get("Newest"))) shape.newest = db::toInt(row->get("Newest"));
        shapes.push_back(shape);
    }
    return shapes;
}

// Hands the kept totals three callbacks: table shapes, a count of all or one side, and the
// boundary for a newest day. They hold the arguments by reference, so they are good only during
// this call.
Result<std::int64_t> keptCCTotal(db::KeptTotals& kept, db::Execer& db, const std::vector<std::string>& tables,
                                 const db::WhereClause& filters) {
    // A newest day of 20240305 gives the boundary 20240304, and only that day lies after it. On
    // 20240301 the boundary is 20240300, which is no date but still sorts between the two months.
    db::SplitCounting counting{
        [&](std::int64_t boundary) { return queryCCShapes(db, tables, boundary); },
        [&](std::optional<db::TotalSplit> split) { return queryCCTotal(db, tables, filters, split); },
        // StartDate is yyyyMMdd: the newest day alone is counted every time (a message of an
        // earlier day written late changes that day's table shape, and the total is counted again).
        [](std::int64_t newest) { return newest - 1; },
    };
    // The key comes from the unsplit statement, so it depends on the tables and filters but not on
    // the boundary, which moves as new days arrive.
    return kept.total(db::countKey(buildCCTotalStatement(tables, filters)), counting);
}

// A function-local static is created once, on first use, even when several threads arrive
// together. Listing and search share it.
db::KeptTotals& processCCTotals() {
    static db::KeptTotals totals;
    return totals;
}

// Runs one statement per table, so a failing table leaves the others' counts in place. The empty
// filters leave validity as the only test.
std::int64_t countCCMessages(db::Execer& db, const std::vector<std::string>& tables) {
    std::int64_t sum = 0;
    for (const auto& table : tables) {
        db::Statement statement = buildCCTotalStatement({table}, {});
        auto row = db.queryRow(statement.sql, statement.params);
        if (row && !row->values.empty()) sum = saturatingSum(sum, db::toInt(row->values[0]));
    }
    return sum;
}

}  // namespace vakor::callcenter
