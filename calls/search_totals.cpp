/*
 * Counts the distinct calls of a search and keeps the totals between requests. totalForPage
 * chooses between a fresh count, a kept total and a pending one; for the last two,
 * SearchTotalCache gives the kept totals a key for the search and callbacks that read the tables,
 * place the boundary and count. The statements for the two sides of the boundary have to be
 * changed together: a row must fall on exactly one side, or the sum is wrong.
 */
#include "calls/search_totals.h"

#include "server/core/stored_start.h"
#include "server/db/heavy_reads.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// The deduplication key of a call as stored: start digits, dialled and calling number.
std::string callKeySelect(std::string_view table) {
    // A missing number counts as an empty one, so calls that differ only in NULL and '' are one
    // call. DISTINCT likewise treats missing starts as equal.
    return "SELECT " + std::string(kStoredStartColumn) +
           " AS StartKey, ISNULL(CallNumbers, '') AS DialedNumber, ISNULL(CallerID, '') AS CallerID FROM " +
           db::bracketName(table);
}

db::Statement keyCountOf(const std::vector<std::string>& tables, db::WhereClause where) {
    return {"WITH Combined AS (" + unionOfTables(tables, where.text, callKeySelect) +
                ") SELECT COUNT(*) FROM (SELECT DISTINCT StartKey, DialedNumber, CallerID FROM Combined) d",
            std::move(where.params)};
}

}  // namespace

db::Statement buildKeyCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                     std::optional<StartLimit> limit) {
    return keyCountOf(tables, whereWithin(filters, limit ? StartLimits{*limit} : StartLimits{}));
}

db::Statement buildKeptPartCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                          std::int64_t boundary) {
    // A missing start counts as 0 and so falls at or below the boundary. The boundary is added
    // after the filters' parameters: with one filter in place the text goes on with AND and the
    // marker is @p2.
    db::WhereClause where = buildWhereParams(filters);
    // The same calls as AtOrBeforeOrNull, in a form no index answers.
    where.text += (where.text.empty() ? "WHERE ISNULL(" : " AND ISNULL(") + std::string(kStoredStartColumn) +
                  ", 0) <= " + db::addParam(where.params, boundary);
    return keyCountOf(tables, std::move(where));
}

// Rows without a start fail the comparison with @p1, so they are in AllRows but not in RecentRows:
// 1000 rows with 40 recent ones leave 960 for the kept part, missing starts included.
db::Statement buildTableShapeStatement(const std::string& table, std::int64_t start) {
    std::string from = " FROM " + db::bracketName(table);
    std::string column(kStoredStartColumn);
    return {"SELECT (SELECT COUNT(*)" + from + ") AS AllRows, (SELECT COUNT(*)" + from + " WHERE " + column +
                " > @p1) AS RecentRows, (SELECT MAX(" + column + ")" + from + ") AS Newest",
            {db::Param(start)}};
}

namespace {

Result<std::vector<db::TableShape>> readShapes(db::Execer& db, const std::vector<std::string>& tables,
                                               std::int64_t boundary) {
    db::HeavyRead heavy;  // each table's rows counted
    std::vector<db::TableShape> shapes;
    for (const auto& table : tables) {
        db::Statement statement = buildTableShapeStatement(table, boundary);
        auto row = db.queryRow(statement.sql, statement.params);
        if (!row) return wrap("table shape", row.error());
        db::TableShape shape;
        shape.allRows = db::toInt(row->get("AllRows"));
        shape.recentRows = db::toInt(row->get("RecentRows"));
        if (!db::isNull(row->get("Newest"))) shape.newest = db::toInt(row->get("Newest"));
        shapes.push_back(shape);
    }
    return shapes;
}

Result<std::int64_t> countKeys(db::Execer& db, const db::Statement& statement) {
    db::HeavyRead heavy;
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return row.error();
    if (row->values.empty()) return Error{"no value"};
    return db::toInt(row->values[0]);
}

// One side of a kept total's split: the kept part also takes the calls without a stored start,
// so that the two sides split a table.
db::Statement splitCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                  const db::TotalSplit& split) {
    // The start is part of the deduplication key, so equal calls land on the same side and the two
    // counts add up to the count of the whole search.
    if (split.side == db::TotalSplit::Side::After) {
        return buildKeyCountStatement(tables, filters, StartLimit{StartLimit::Side::After, split.boundary});
    }
    return buildKeptPartCountStatement(tables, filters, split.boundary);
}

}  // namespace

Result<std::int64_t> countSearchCalls(db::Execer& db, const std::vector<std::string>& tables,
                                      const SearchFilters& filters, std::optional<StartLimit> limit) {
    return countKeys(db, buildKeyCountStatement(tables, filters, limit));
}

SearchTotalCache::SearchTotalCache(Clock clock) : kept_(std::move(clock)) {}

namespace {

// The callbacks hold the arguments by reference, so the result must be used up while they live;
// each caller below passes it straight into a call on the kept totals.
db::SplitCounting splitCounting(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters) {
    return {
        [&db, &tables](std::int64_t boundary) { return readShapes(db, tables, boundary); },
        [&db, &tables, &filters](std::optional<db::TotalSplit> split) {
            return countKeys(db, split ? splitCountStatement(tables, filters, *split) : buildKeyCountStatement(tables, filters));
        },
        // New calls start near the newest stored start: its day and the calendar day before are
        // still counted every time (after a newest start that is no date, its own day alone).
        [](std::int64_t newest) {
            // For a newest start of 20240320143000 the day is 20240320000000 and the day before
            // 20240319000000; less 1 that is 20240318999999. This is no real time, but it lies
            // above every start of the 18th and below those of the 19th.
            StoredStart newestDay = StoredStart::firstOfDay(StoredStart(newest).dayDigits());
            return newestDay.plusDays(-1).value_or(newestDay).digits() - 1;
        },
    };
}

}  // namespace

Result<std::int64_t> SearchTotalCache::total(db::Execer& db, const std::vector<std::string>& tables,
                                             const SearchFilters& filters) {
    if (!keeps(filters)) return countSearchCalls(db, tables, filters);
    // The key is made from the count over the whole search, without a boundary, so it stays the
    // same when newer calls move the boundary.
    return kept_.total(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters));
}

// Tests whether the played filter is set, not its value, so a search for calls not played isn't
// kept either.
bool SearchTotalCache::keeps(const SearchFilters& filters) { return !filters.played; }

Result<std::optional<std::int64_t>> SearchTotalCache::totalOrPending(db::Execer& db,
                                                                     const std::vector<std::string>& tables,
                                                                     const SearchFilters& filters) {
    if (!keeps(filters)) return std::optional<std::int64_t>{};
    return kept_.totalOrPending(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters));
}

Result<std::int64_t> SearchTotalCache::refresh(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters,
                                               std::chrono::steady_clock::duration maxAge) {
    // Callers must pass filters that keeps() accepts; the warmer passes empty ones.
    return kept_.refresh(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters),
                         maxAge);
}

SearchTotalCache& processSearchTotals() {
    static SearchTotalCache cache;
    return cache;
}

Result<SearchTotal> totalForPage(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 SearchTotalCache* totals, PendingTotal pending) {
    // A total never kept (over the played mark) is pending too when the caller allows it:
    // counting it takes as long as counting any other.
    if (totals && pending == PendingTotal::Allowed) {
        auto kept = totals->totalOrPending(db, tables, filters);
        if (!kept) return kept.error();
        // The Result tells whether counting failed; the optional inside it, whether there is a
        // number yet.
        return SearchTotal{*kept, *kept ? TotalSource::Kept : TotalSource::Pending};
    }
    if (!totals || !SearchTotalCache::keeps(filters)) {
        auto counted = countSearchCalls(db, tables, filters);
        if (!counted) return counted.error();
        return SearchTotal{*counted, TotalSource::Counted};
    }
    // Reached only with a cache, a search whose totals are kept and no pending total allowed, so
    // the caller waits for a number here.
    auto kept = totals->total(db, tables, filters);
    if (!kept) return kept.error();
    return SearchTotal{*kept, TotalSource::Kept};
}

}  // namespace vakor::calls
