/*
 * Runs the short statements that list the recorder servers, mark a call as played and look up its
 * dialed number. The table name is bracketed into the SQL text, because a name cannot be sent as a
 * parameter, while the call id travels as @p1. Database errors go back to the caller unchanged.
 */
#include "calls/call_store.h"

#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {

std::string markPlayedSql(const std::string& table) {
    return "UPDATE " + db::bracketName(table) + " SET Played = 1 WHERE CallId = @p1";
}

std::string callNumberSql(const std::string& table) {
    return "SELECT TOP 1 CallNumbers FROM " + db::bracketName(table) + " WHERE CallId = @p1";
}

Result<std::vector<RecorderServer>> listRecorderServers(db::Execer& db) {
    std::vector<RecorderServer> servers;
    if (!db::tableExists(db, "OfflineRecordServers")) return servers;
    auto rows = db.query(kRecordServersSql);
    if (!rows) return rows.error();
    for (const auto& row : rows->rows) {
        if (row.size() < 2) continue;
        auto id = db::scanNullableInt(row[0]);
        // Only a ServerID that fails to read drops the row; a NULL one reads as no value and is
        // listed with id 0.
        if (!id) continue;
        servers.push_back({id->value_or(0), db::isNull(row[1]) ? std::string() : trimCopy(db::toString(row[1]))});
    }
    return servers;
}

Status markCallPlayed(db::Execer& db, const std::string& table, const std::string& callId) {
    auto updated = db.exec(markPlayedSql(table), {db::guidParam(callId)});
    // Only an error is looked at, so an id that matches no row still reports success.
    if (!updated) return updated.error();
    return {};
}

Result<std::string> callNumberOf(db::Execer& db, const std::string& table, const std::string& callId) {
    auto rows = db.query(callNumberSql(table), {db::guidParam(callId)});
    if (!rows) return rows.error();
    if (rows->rows.empty() || rows->rows[0].empty()) return std::string();
    return trimCopy(db::toString(rows->rows[0][0]));
}

}  // namespace vakor::calls
