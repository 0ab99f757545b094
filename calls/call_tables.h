// Call tables: the recorder stores calls in any number of tables whose names begin with
// OfflineCallInfo, and new ones appear while the server runs. They are found afresh on every use,
// and every call table name that goes into SQL is checked against one of the patterns here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

inline constexpr std::string_view kCallTablePrefix = "OfflineCallInfo";

// The two call-table name patterns, case-sensitive and anchored at both ends. They are checked by
// hand rather than with std::regex: the patterns are a prefix and one character class, and
// GCC's <regex> does not build cleanly under the sanitizer configuration.
//
// tableNameRe, "^OfflineCallInfo[a-zA-Z0-9_]+$": at least one character after the prefix.
// Operations on one call's table use it: playing and marking played (calls/, recordings/) and
// the maintenance area's table list.
bool matchesTableNameRe(std::string_view name);
// searchTableRe, "^OfflineCallInfo[a-zA-Z0-9_]*$": the bare prefix is accepted too. It admits a
// table to every union of the call tables: the call search with its counts and export, and the
// dashboard's figures.
bool matchesSearchTableRe(std::string_view name);

// The statement that finds the call tables.
inline constexpr const char* kDiscoverTablesSql =
    "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
    "WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME LIKE 'OfflineCallInfo%' "
    "ORDER BY TABLE_NAME";

// Every base table whose name begins with OfflineCallInfo, in the database's collation order.
// No pattern is applied and nothing is cached; an empty list is a normal answer.
Result<std::vector<std::string>> discoverTables(db::Execer& db);

}  // namespace vakor::calls
