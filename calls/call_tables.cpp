/*
 * Lists the tables the database reports under the call prefix and tests names against two patterns
 * that differ only in whether a suffix is required. The listing does not apply them: a name such
 * as "OfflineCallInfo-old" is returned, and only the matchers turn it down.
 */
#include "calls/call_tables.h"

#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

using Suffix = db::TableNamePattern::Suffix;
constexpr db::TableNamePattern kTableNameRe{kCallTablePrefix, Suffix::Required};
constexpr db::TableNamePattern kSearchTableRe{kCallTablePrefix, Suffix::Optional};

}  // namespace

bool matchesTableNameRe(std::string_view name) { return kTableNameRe.matches(name); }
bool matchesSearchTableRe(std::string_view name) { return kSearchTableRe.matches(name); }

Result<std::vector<std::string>> discoverTables(db::Execer& db) {
    auto rows = db.query(kDiscoverTablesSql);
    if (!rows) return rows.error();
    std::vector<std::string> names;
    names.reserve(rows->rows.size());
    for (const auto& row : rows->rows) {
        // One missing name fails the whole discovery, so a caller never works from a list that
        // silently lacks a table.
        if (row.empty() || db::isNull(row[0])) return Error{"read table name: NULL"};
        names.push_back(db::toString(row[0]));
    }
    return names;
}

}  // namespace vakor::calls
