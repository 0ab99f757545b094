#include "calls/search_totals.h"

#include <algorithm>
#include <optional>

#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// Kept searches; past this many the cache starts again.
constexpr std::size_t kMaxKeptSearches = 256;
// One day in the stored start's digits (yyyyMMddHHmmss).
constexpr std::int64_t kStoredDay = 1000000;

struct TableShape {
    std::int64_t allRows = 0;
    std::int64_t recentRows = 0;  // rows after the boundary asked for
    std::optional<std::int64_t> newest;
};

Result<std::vector<TableShape>> readShapes(db::Execer& db, const std::vector<std::string>& tables,
                                           std::int64_t boundary) {
    std::vector<TableShape> shapes;
    for (const auto& table : tables) {
        db::Statement statement = buildTableShapeStatement(table, boundary);
        auto row = db.queryRow(statement.sql, statement.params);
        if (!row) return wrap("table shape", row.error());
        TableShape shape;
        shape.allRows = db::toInt(row->get("AllRows"));
        shape.recentRows = db::toInt(row->get("RecentRows"));
        if (!db::isNull(row->get("Newest"))) shape.newest = db::toInt(row->get("Newest"));
        shapes.push_back(shape);
    }
    return shapes;
}

std::vector<std::int64_t> settledRows(const std::vector<TableShape>& shapes) {
    std::vector<std::int64_t> rows;
    for (const auto& shape : shapes) rows.push_back(shape.allRows - shape.recentRows);
    return rows;
}

Result<std::int64_t> countKeys(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                               std::optional<StartLimit> limit) {
    db::Statement statement = buildKeyCountStatement(tables, filters, limit);
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return row.error();
    if (row->values.empty()) return Error{"no value"};
    return db::toInt(row->values[0]);
}

std::string paramText(const db::Param& param) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int64_t>) return "i" + std::to_string(value);
            else if constexpr (std::is_same_v<T, std::string>) return "s" + value;
            else return "?";
        },
        param);
}

// What identifies a search's count: its tables, conditions and values.
std::string searchKey(const std::vector<std::string>& tables, const SearchFilters& filters) {
    db::Statement statement = buildKeyCountStatement(tables, filters);
    std::string key = statement.sql;
    for (const auto& param : statement.params) key += '\0' + paramText(param);
    return key;
}

}  // namespace

Result<std::int64_t> countSearchCalls(db::Execer& db, const std::vector<std::string>& tables,
                                      const SearchFilters& filters, std::optional<StartLimit> limit) {
    return countKeys(db, tables, filters, limit);
}

SearchTotalCache::SearchTotalCache(Clock clock) : clock_(std::move(clock)) {}

Result<std::int64_t> SearchTotalCache::total(db::Execer& db, const std::vector<std::string>& tables,
                                             const SearchFilters& filters) {
    std::string key = searchKey(tables, filters);
    Settled settled;
    if (!lookup(key, settled)) return countAndKeep(db, tables, filters, key);

    auto shapes = readShapes(db, tables, settled.boundary);
    if (!shapes) return shapes.error();
    if (settledRows(*shapes) != settled.rows) return countAndKeep(db, tables, filters, key);
    auto recent = countKeys(db, tables, filters, StartLimit{StartLimit::Side::After, settled.boundary});
    if (!recent) return recent.error();
    return settled.total + *recent;
}

bool SearchTotalCache::lookup(const std::string& key, Settled& settled) {
    std::lock_guard lock(mutex_);
    auto it = settled_.find(key);
    if (it == settled_.end()) return false;
    if (clock_() - it->second.countedAt >= kSearchTotalLifetime) {
        settled_.erase(it);
        return false;
    }
    settled = it->second;
    return true;
}

Result<std::int64_t> SearchTotalCache::countAndKeep(db::Execer& db, const std::vector<std::string>& tables,
                                                    const SearchFilters& filters, const std::string& key) {
    auto now = clock_();
    // The table shapes are read before counting: a row added to the kept part meanwhile then
    // shows as a changed table at the next search, never as a kept total that misses it.
    auto newest = readShapes(db, tables, 0);
    if (!newest) return newest.error();
    std::optional<std::int64_t> latest;
    for (const auto& shape : *newest) {
        if (shape.newest) latest = std::max(latest.value_or(*shape.newest), *shape.newest);
    }
    if (!latest) return countSearchCalls(db, tables, filters);  // no stored start at all

    Settled settled;
    settled.boundary = (*latest / kStoredDay) * kStoredDay - kStoredDay - 1;
    settled.countedAt = now;
    auto shapes = readShapes(db, tables, settled.boundary);
    if (!shapes) return shapes.error();
    settled.rows = settledRows(*shapes);

    // Two counts that split the calls at the boundary: a call added to the recent part meanwhile
    // cannot leak into the kept part.
    auto kept = countKeys(db, tables, filters, StartLimit{StartLimit::Side::NotAfter, settled.boundary});
    if (!kept) return kept.error();
    auto recent = countKeys(db, tables, filters, StartLimit{StartLimit::Side::After, settled.boundary});
    if (!recent) return recent.error();
    settled.total = *kept;

    std::lock_guard lock(mutex_);
    if (settled_.size() >= kMaxKeptSearches) settled_.clear();
    settled_[key] = std::move(settled);
    return *kept + *recent;
}

SearchTotalCache& processSearchTotals() {
    static SearchTotalCache cache;
    return cache;
}

}  // namespace vakor::calls
