#include "calls/search_totals.h"

#include "server/core/stored_start.h"
#include "server/db/heavy_reads.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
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

Result<std::int64_t> countKeys(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                               std::optional<StartLimit> limit) {
    db::HeavyRead heavy;
    db::Statement statement = buildKeyCountStatement(tables, filters, limit);
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return row.error();
    if (row->values.empty()) return Error{"no value"};
    return db::toInt(row->values[0]);
}

// The side of a kept total's split as a start limit: NotAfter also takes the calls without a
// stored start, so that the two sides split a table.
StartLimit limitOf(const db::TotalSplit& split) {
    return {split.side == db::TotalSplit::Side::After ? StartLimit::Side::After : StartLimit::Side::NotAfter,
            split.boundary};
}

}  // namespace

Result<std::int64_t> countSearchCalls(db::Execer& db, const std::vector<std::string>& tables,
                                      const SearchFilters& filters, std::optional<StartLimit> limit) {
    return countKeys(db, tables, filters, limit);
}

SearchTotalCache::SearchTotalCache(Clock clock) : kept_(std::move(clock)) {}

namespace {

db::SplitCounting splitCounting(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters) {
    return {
        [&db, &tables](std::int64_t boundary) { return readShapes(db, tables, boundary); },
        [&db, &tables, &filters](std::optional<db::TotalSplit> split) {
            return countKeys(db, tables, filters, split ? std::optional(limitOf(*split)) : std::nullopt);
        },
        // New calls start near the newest stored start: its day and the calendar day before are
        // still counted every time (after a newest start that is no date, its own day alone).
        [](std::int64_t newest) {
            StoredStart newestDay = StoredStart::firstOfDay(StoredStart(newest).dayDigits());
            return newestDay.plusDays(-1).value_or(newestDay).digits() - 1;
        },
    };
}

}  // namespace

Result<std::int64_t> SearchTotalCache::total(db::Execer& db, const std::vector<std::string>& tables,
                                             const SearchFilters& filters) {
    // Playing a call marks it, so totals over the played mark would lag behind; they are not kept.
    if (filters.played) return countSearchCalls(db, tables, filters);
    return kept_.total(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters));
}

Result<std::optional<std::int64_t>> SearchTotalCache::keptTotal(db::Execer& db, const std::vector<std::string>& tables,
                                                                 const SearchFilters& filters) {
    if (filters.played) return std::optional<std::int64_t>{};  // never kept, as above
    return kept_.keptTotal(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters));
}

Result<std::int64_t> SearchTotalCache::refresh(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters,
                                               std::chrono::steady_clock::duration maxAge) {
    return kept_.refresh(db::countKey(buildKeyCountStatement(tables, filters)), splitCounting(db, tables, filters),
                         maxAge);
}

SearchTotalCache& processSearchTotals() {
    static SearchTotalCache cache;
    return cache;
}

}  // namespace vakor::calls
