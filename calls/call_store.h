// The statements of the call APIs that are not the search: the recorder servers and the played
// mark. The search's statements are written beside the code that runs them: call_search.h
// names the plans, each in plans/, and search_totals.h holds the counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

inline constexpr const char* kRecordServersSql = "SELECT ServerID, ServerName FROM OfflineRecordServers ORDER BY ServerID";
// Marks one call of a table (that matched tableNameRe) as played; @p1 is the call id.
std::string markPlayedSql(const std::string& table);

// The dialed number of one call of a table (that matched tableNameRe); @p1 is the call id.
std::string callNumberSql(const std::string& table);

struct RecorderServer {
    std::int64_t id = 0;
    std::string name;  // trimmed; "" when NULL
};

// Every row of OfflineRecordServers in ServerID order; rows whose ServerID does not read as an
// integer are skipped. An empty list when the table does not exist.
Result<std::vector<RecorderServer>> listRecorderServers(db::Execer& db);

// Sets Played on the call's rows of one call table. `table` must have passed tableNameRe and
// `callId` isGuidText.
Status markCallPlayed(db::Execer& db, const std::string& table, const std::string& callId);

// The call's dialed number (CallNumbers, trimmed), for the access audit: "" when the call has no
// row or no number. `table` must have passed tableNameRe and `callId` isGuidText.
Result<std::string> callNumberOf(db::Execer& db, const std::string& table, const std::string& callId);

}  // namespace vakor::calls
