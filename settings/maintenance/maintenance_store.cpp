/*
 * Builds the SQL of database maintenance and runs it through the caller's db::Execer, keeping no
 * state between calls. Building is separate from running, so a statement can be listed or
 * inspected without touching a table. Resets join a checked table name to a constant UPDATE tail,
 * while browsing makes one WHERE clause and uses it for both the count and the page, so the total
 * and the rows follow the same filter. Database errors go back to the caller as results, and
 * nothing is logged here.
 */
#include "settings/maintenance/maintenance_store.h"

#include <array>

#include "calls/call_tables.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::maintenance {
namespace {

using Suffix = db::TableNamePattern::Suffix;

// Each change text is joined to the UPDATE as it stands, with no parameters, so it has to remain
// constant text. The array size must equal the number of rows: too many do not compile, and too
// few leave entries with an empty key, which an empty action would then match. Keys are looked up
// exactly and also appear in the log.
constexpr std::array<ResetAction, 12> kResetActions{{
    {"cartable", TableKind::CallInfo, "SET SecurityCartablID = NULL", "تنظیم مجدد کارتابل (SecurityCartablID)"},
    {"phonebook", TableKind::CallInfo, "SET PhoneBookID = NULL", "تنظیم مجدد دفتر تلفن (PhoneBookID)"},
    {"encryption", TableKind::CallInfo, "SET IsEncrypt = NULL", "تنظیم مجدد رمزنگاری (IsEncrypt)"},
    {"fax", TableKind::CallInfo, "SET IsFax = NULL", "تنظیم مجدد تشخیص فکس (IsFax)"},
    {"offlineprocess", TableKind::CallInfo, "SET IsProcessed = -1 WHERE IsProcessed = 0",
     "اجرای مجدد پروسس آفلاین (رد نشدهها)"},
    {"offlineprocess_all", TableKind::CallInfo, "SET IsProcessed = -1", "اجرای مجدد پروسس آفلاین (همه ردیفها)"},
    {"backup", TableKind::CallInfo, "SET IsProcessed = 1 WHERE IsProcessed = 10",
     "اجرای مجدد آرشیو پشتیبان (IsProcessed=10)"},
    // Call rows name their server by the number OfflineRecordServers keeps in ServerID.
    {"archive", TableKind::CallInfo,
     "SET IsProcessed = 2 WHERE RecordServerID IN (SELECT rs.ServerID FROM [dbo].[OfflineRecordServers] rs "
     "INNER JOIN [dbo].[OfflineRecordServerPath] rsp ON rs.VF_Id = rsp.RecorderServerPointer WHERE rsp.Type = 1)",
     "اجرای مجدد آرشیو (IsProcessed=2)"},
    {"ccmapper_callinfo", TableKind::CallInfo,
     "SET CallCenterSubscriber = NULL, CallCenterCid = NULL, CallCenterTone = NULL",
     "تنظیم مجدد تطبیق مرکز تماس (CallInfo)"},
    {"ccmapper_callcenter", TableKind::CallCenter, "SET CallID = NULL", "تنظیم مجدد تطبیق مرکز تماس (پیامها)"},
    {"ccdecoder", TableKind::CallCenter, "SET Status = 0 WHERE not Status IS NULL OR Status <> 0",
     "تنظیم مجدد رمزگشای مرکز تماس (Status=0)"},
    {"co_reset", TableKind::None, "SET CallCenterCo = NULL", "پاک کردن انتساب خط کانالها (CallCenterCo)"},
}};

// The table of the actions that need none.
constexpr std::string_view kChannelTable = "OfflineChannel";

// These names go into the statement without brackets. The two lists are not interchangeable: call
// tables have CallNumbers and PhoneBookName, message tables CallNumber and PhoneBookname.
constexpr const char* kCallFilterColumns[] = {"CallNumbers", "CallerID", "PhoneBookName"};
constexpr const char* kCallCenterFilterColumns[] = {"RawMessage", "CallNumber", "CallerID", "PhoneBookname"};


// One marker serves all the columns, so the filter is sent once: "(CallNumbers LIKE @p1 OR
// CallerID LIKE @p1 OR PhoneBookName LIKE @p1)". The parentheses hold the ORs together should
// another condition be joined with AND.
template <std::size_t N>
std::string anyColumnLike(const char* const (&columns)[N], const std::string& marker) {
    std::string condition = "(";
    for (std::size_t i = 0; i < N; ++i) condition += std::string(i ? " OR " : "") + columns[i] + " LIKE " + marker;
    return condition + ")";
}

}  // namespace

// The two fixed names take no suffix, so "OfflinePath2" is not browsable.
std::vector<db::TableNamePattern> browsePatterns() {
    return {kResetCallTableRe, kCallCenterTableRe, {"VF_VFCache", Suffix::None}, {"OfflinePath", Suffix::None}};
}

std::span<const ResetAction> resetActions() { return kResetActions; }

// The pointer leads into the constant array and stays valid for the whole run; the caller does not
// own it.
const ResetAction* findResetAction(std::string_view key) {
    for (const ResetAction& action : kResetActions) {
        if (action.key == key) return &action;
    }
    return nullptr;
}

// An action that needs a table must be given one, because an empty optional selects the channel
// table here. With fax and OfflineCallInfo_0Live the text is "UPDATE [dbo].[OfflineCallInfo_0Live]
// SET IsFax = NULL".
std::string resetStatement(const ResetAction& action, const std::optional<db::TableName>& table) {
    std::string target = action.needsTable != TableKind::None && table ? table->quoted() : db::bracketName(kChannelTable);
    return "UPDATE [dbo]." + target + " " + std::string(action.change);
}

Result<std::int64_t> runReset(db::Execer& db, const ResetAction& action, const std::optional<db::TableName>& table) {
    return db.exec(resetStatement(action, table), {}, db::TimeLimit::None);
}

db::WhereClause browseWhere(const db::TableName& table, std::string_view filter) {
    db::WhereBuilder where;
    if (!filter.empty()) {
        bool callTable = calls::matchesTableNameRe(table.name());
        bool callCenterTable = kCallCenterTableRe.matches(table.name());
        if (callTable || callCenterTable) {
            // The parameter is added only where a condition uses it, so tables that ignore the
            // filter get neither text nor parameters. Percent and underscore in the filter keep
            // their LIKE meaning, unlike in containsPattern: 09_2 also finds 0912.
            std::string marker = where.add("%" + std::string(filter) + "%");
            where.condition(callTable ? anyColumnLike(kCallFilterColumns, marker)
                                      : anyColumnLike(kCallCenterFilterColumns, marker));
        }
    }
    return std::move(where).finish();
}

db::Statement browseCountStatement(const db::TableName& table, const db::WhereClause& where) {
    std::string sql = "SELECT COUNT(*) FROM " + table.quoted();
    if (!where.text.empty()) sql += " " + where.text;
    return {sql, where.params};
}

db::Statement browsePageStatement(const db::TableName& table, const db::WhereClause& where, std::int64_t offset,
                                  std::int64_t perPage) {
    // Starts from the count statement to take over the filter's parameters, then replaces its
    // text. The paging is appended after them, so the filter's marker still refers to the first
    // parameter.
    db::Statement statement = browseCountStatement(table, where);
    // SQL Server accepts OFFSET paging only after an ORDER BY. Ordering by a constant subquery
    // satisfies that without naming a column, which suits tables of any shape but promises no
    // fixed order between pages.
    statement.sql = "SELECT * FROM " + table.quoted() + (where.text.empty() ? "" : " " + where.text) +
                    " ORDER BY (SELECT NULL) ";
    db::appendPaging(statement, offset, perPage);
    return statement;
}

// The count and the page are two statements, so rows added or removed between them can make the
// total differ slightly from what the pages hold. An offset past the end is no error: the rows are
// empty and the total is still given.
Result<BrowsedPage> browseTable(db::Execer& db, const db::TableName& table, std::string_view filter,
                                std::int64_t offset, std::int64_t perPage) {
    db::WhereClause where = browseWhere(table, filter);
    db::Statement count = browseCountStatement(table, where);
    auto counted = db.queryRow(count.sql, count.params);
    if (!counted) return wrap("count rows", counted.error());
    db::Statement page = browsePageStatement(table, where, offset, perPage);
    auto rows = db.query(page.sql, page.params);
    if (!rows) return wrap("read page", rows.error());
    return BrowsedPage{db::toInt(counted->values.front()), std::move(*rows)};
}

Result<std::int64_t> clearFrameworkCache(db::Execer& db) { return db.exec(kClearCacheSql); }

std::string containsPattern(std::string_view text) {
    std::string pattern = "%";
    for (char c : text) {
        // The escape goes in front of the character it protects: "a_b!" becomes "%a!_b!!%". A
        // backslash is left alone, so D:\Rec becomes simply %D:\Rec%.
        if (c == '%' || c == '_' || c == '[' || c == kLikeEscape) pattern += kLikeEscape;
        pattern += c;
    }
    return pattern + "%";
}

db::Statement pathRewriteStatement(std::string_view from, std::string_view to) {
    db::Statement statement;
    // The order of these calls fixes the parameter order: old text, new text, pattern. REPLACE
    // takes the old text as it is, since it knows no wildcards; only LIKE gets the escaped
    // pattern.
    std::string oldText = db::addParam(statement.params, std::string(from));
    std::string newText = db::addParam(statement.params, std::string(to));
    std::string pattern = db::addParam(statement.params, containsPattern(from));
    // REPLACE changes each occurrence within a path, not just one at its start. The WHERE limits
    // the update to paths that contain the old text, so the row count reports matches and not the
    // size of the table.
    statement.sql = "UPDATE [dbo].[OfflinePath] SET [Path] = REPLACE([Path], " + oldText + ", " + newText +
                    ") WHERE [Path] LIKE " + pattern + " ESCAPE " + db::textLiteral(std::string(1, kLikeEscape));
    return statement;
}

Result<std::int64_t> rewritePaths(db::Execer& db, std::string_view from, std::string_view to) {
    db::Statement statement = pathRewriteStatement(from, to);
    return db.exec(statement.sql, statement.params);
}

Result<LineReport> readLineReport(db::Execer& db) {
    auto rows = db.query(kLineReportSql);
    if (!rows) return rows.error();
    int nameColumn = rows->columnIndex("Name");
    int lineColumn = rows->columnIndex("CallCenterCo");
    // columnIndex is negative for a column that is not there, and a negative index must not reach
    // the row lookups below.
    if (nameColumn < 0 || lineColumn < 0) return Error{"line report: missing columns"};
    LineReport report;
    for (const auto& row : rows->rows) {
        // Trimming comes before the split, so a line made of blanks counts as missing. Each list
        // keeps the order of the query.
        ChannelLine channel{trimCopy(db::toString(row[nameColumn])), trimCopy(db::toString(row[lineColumn]))};
        (channel.line.empty() ? report.missing : report.matched).push_back(std::move(channel));
    }
    return report;
}

}  // namespace vakor::maintenance
