/*
 * Chooses the database backend from the configured data source, and holds the name lookups and the
 * single-row query that do not depend on the backend. Database::open only routes to a backend's
 * own opening function. queryRow builds on the virtual query(), so handles and transactions share
 * it.
 */
#include "server/db/database.h"

#include "server/core/strings.h"
#include "server/db/odbc/odbc_database.h"
#include "server/db/sqlite/sqlite_database.h"

namespace vakor::db {
namespace {

// The data source that selects the embedded engine: "sqlite:<path>".
constexpr std::string_view kEmbeddedPrefix = "sqlite:";

}  // namespace

int Rows::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // With duplicate column names the first one wins.
        if (iequals(columns[i], name)) return static_cast<int>(i);
    }
    return -1;
}

const Value& Row::get(std::string_view name) const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const Value kNull = Null{};
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (iequals(columns[i], name)) return values[i];
    }
    return kNull;
}

Result<Row> Execer::queryRow(const std::string& sql, const Params& params, TimeLimit limit) {
    auto rows = query(sql, params, limit);
    if (!rows) return rows.error();
    if (rows->rows.empty()) return Error{"no rows in result set"};
    return Row{std::move(rows->columns), std::move(rows->rows.front())};
}

Result<std::shared_ptr<Database>> Database::open(const ConnectionSettings& settings, PoolLimits limits) {
    std::string_view source = trim(settings.dataSource);
    // The prefix matches in any case and spaces around the path are dropped: "SQLite: a.db" gives
    // the path "a.db".
    if (source.size() >= kEmbeddedPrefix.size() && iequals(source.substr(0, kEmbeddedPrefix.size()), kEmbeddedPrefix)) {
        return sqlite::openDatabase(std::string(trim(source.substr(kEmbeddedPrefix.size()))), settings.exeDir, limits,
                                    settings.statementTimeout);
    }
    return odbc::openDatabase(settings, limits);
}

}  // namespace vakor::db
