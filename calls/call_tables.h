// Call tables: the recorder stores calls in any number of tables whose names begin with
// OfflineCallInfo, and new ones appear while the server runs. They are found afresh on every use,
// and every call table name that goes into SQL is checked against one of the patterns here.
#pragma once

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

inline constexpr std::string_view kCallTablePrefix = "OfflineCallInfo";

// "^OfflineCallInfo[a-zA-Z0-9_]+$": at least one character after the prefix. Per-call operations
// (playing, marking played, the recorder-server check, the maintenance browser) use it.
const std::regex& tableNameRe();
// "^OfflineCallInfo[a-zA-Z0-9_]*$": the bare prefix is accepted too. The dashboard's union and the
// maintenance reprocess actions use it (as dbadminCallInfoRe, the same pattern).
const std::regex& dashboardTableRe();

// Case-sensitive, anchored at both ends.
bool matchesTableNameRe(std::string_view name);
bool matchesDashboardTableRe(std::string_view name);

// Every base table whose name begins with OfflineCallInfo, in the database's collation order.
// No pattern is applied and nothing is cached; an empty list is a normal answer.
Result<std::vector<std::string>> discoverTables(db::Execer& db);

}  // namespace vakor::calls
