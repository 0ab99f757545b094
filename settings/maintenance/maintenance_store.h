// Every statement of database maintenance: the reset actions that make a recorder service redo
// its work on a table, browsing a table page by page, emptying the framework cache, rewriting a
// storage path prefix and the channels' exchange-line report. Table names go into a text only
// as db::TableName, which is made by matching the route's pattern; every value from a request
// travels as a parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement.h"
#include "server/db/table_name.h"

namespace vakor::maintenance {

// dbadminCallInfoRe, "^OfflineCallInfo[a-zA-Z0-9_]*$": call tables a reset may name (the bare
// word included).
inline constexpr db::TableNamePattern kResetCallTableRe{"OfflineCallInfo", db::TableNamePattern::Suffix::Optional};
// ccTableRe, "^CallCenterMessage[a-zA-Z0-9_]+$".
inline constexpr db::TableNamePattern kCallCenterTableRe{"CallCenterMessage", db::TableNamePattern::Suffix::Required};

// dbadminBrowseTableRe: the call tables, the call-center tables, the framework cache and the
// storage locations.
std::vector<db::TableNamePattern> browsePatterns();

// The table a reset action works on.
enum class TableKind { None, CallInfo, CallCenter };

// One reset action: the kind of table it needs, what follows the table in its UPDATE, and the
// label its answer carries. An action that needs no table works on OfflineChannel.
struct ResetAction {
    std::string_view key;
    TableKind needsTable;
    std::string_view change;  // "SET ... [WHERE ...]"
    std::string_view label;
};

// The twelve actions, in the order the page offers them.
std::span<const ResetAction> resetActions();
// The action of that key (exact), or nullptr.
const ResetAction* findResetAction(std::string_view key);

// "UPDATE [dbo].[table] SET ...": `table` is the checked table for an action that needs one and
// is ignored otherwise.
std::string resetStatement(const ResetAction& action, const std::optional<db::TableName>& table);
// Runs the action without a statement time-out (a yearly table may hold millions of rows);
// gives the rows changed.
Result<std::int64_t> runReset(db::Execer& db, const ResetAction& action, const std::optional<db::TableName>& table);

// Browsing: the filter applies to call tables named with something after "OfflineCallInfo"
// (over CallNumbers, CallerID, PhoneBookName) and to call-center tables (over RawMessage,
// CallNumber, CallerID, PhoneBookname); the other browsable tables ignore it. @p1 is the filter
// within "%...%" when it applies.
db::WhereClause browseWhere(const db::TableName& table, std::string_view filter);
db::Statement browseCountStatement(const db::TableName& table, const db::WhereClause& where);
// One page in the table's natural order.
db::Statement browsePageStatement(const db::TableName& table, const db::WhereClause& where, std::int64_t offset,
                                  std::int64_t perPage);

struct BrowsedPage {
    std::int64_t total = 0;
    db::Rows rows;
};
Result<BrowsedPage> browseTable(db::Execer& db, const db::TableName& table, std::string_view filter,
                                std::int64_t offset, std::int64_t perPage);

// Empties VF_VFCache; gives the rows removed.
inline constexpr const char* kClearCacheSql = "DELETE FROM [dbo].[VF_VFCache]";
Result<std::int64_t> clearFrameworkCache(db::Execer& db);

// `text` as a LIKE pattern that matches it anywhere, with %, _, [ and the escape character itself
// taken literally (ESCAPE kLikeEscape).
inline constexpr char kLikeEscape = '!';
std::string containsPattern(std::string_view text);
// Replaces `from` with `to` in every OfflinePath row whose path contains `from`.
db::Statement pathRewriteStatement(std::string_view from, std::string_view to);
Result<std::int64_t> rewritePaths(db::Execer& db, std::string_view from, std::string_view to);

// A channel of the exchange-line report: its trimmed name and line ("" when it has none).
struct ChannelLine {
    std::string name;
    std::string line;
};
struct LineReport {
    std::vector<ChannelLine> matched;  // with a line, in channel order
    std::vector<ChannelLine> missing;  // without one
};
inline constexpr const char* kLineReportSql =
    "SELECT Name, CallCenterCo FROM OfflineChannel ORDER BY RecordServerID, CardID, ChannelNum";
Result<LineReport> readLineReport(db::Execer& db);

}  // namespace vakor::maintenance
