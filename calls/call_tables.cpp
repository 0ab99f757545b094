#include "calls/call_tables.h"

#include "server/db/value_helpers.h"

namespace vakor::calls {

const std::regex& tableNameRe() {
    static const std::regex pattern("^OfflineCallInfo[a-zA-Z0-9_]+$");
    return pattern;
}

const std::regex& dashboardTableRe() {
    static const std::regex pattern("^OfflineCallInfo[a-zA-Z0-9_]*$");
    return pattern;
}

namespace {

bool matches(const std::regex& pattern, std::string_view name) {
    return std::regex_match(name.begin(), name.end(), pattern);
}

}  // namespace

bool matchesTableNameRe(std::string_view name) { return matches(tableNameRe(), name); }
bool matchesDashboardTableRe(std::string_view name) { return matches(dashboardTableRe(), name); }

Result<std::vector<std::string>> discoverTables(db::Execer& db) {
    auto rows = db.query(
        "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
        "WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME LIKE 'OfflineCallInfo%' "
        "ORDER BY TABLE_NAME");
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
