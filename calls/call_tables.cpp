#include "calls/call_tables.h"

#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The prefix followed by at least `minSuffix` characters of [a-zA-Z0-9_] and nothing else.
bool matchesCallTablePattern(std::string_view name, std::size_t minSuffix) {
    if (!startsWith(name, kCallTablePrefix)) return false;
    std::string_view suffix = name.substr(kCallTablePrefix.size());
    if (suffix.size() < minSuffix) return false;
    for (char c : suffix) {
        if (!isNameCharacter(c)) return false;
    }
    return true;
}

}  // namespace

bool matchesTableNameRe(std::string_view name) { return matchesCallTablePattern(name, 1); }
bool matchesDashboardTableRe(std::string_view name) { return matchesCallTablePattern(name, 0); }

std::string markPlayedSql(const std::string& table) { return "UPDATE [" + table + "] SET Played = 1 WHERE CallId = @p1"; }

Result<std::vector<std::string>> discoverTables(db::Execer& db) {
    auto rows = db.query(kDiscoverTablesSql);
    if (!rows) return rows.error();
    std::vector<std::string> names;
    names.reserve(rows->rows.size());
    for (const auto& row : rows->rows) {
        if (row.empty() || db::isNull(row[0])) return Error{"read table name: NULL"};
        names.push_back(db::toString(row[0]));
    }
    return names;
}

}  // namespace vakor::calls
