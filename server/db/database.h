// The recorder database as feature code sees it: a pooled handle shared by every request, and
// transactions on it. Statements are written once in the SQL Server dialect with @p1, @p2, ...
// parameters; the backend chosen by the connection string runs them (SQL Server over ODBC, or the
// embedded SQLite engine, which rewrites the SQL-Server-only forms it knows and refuses others).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/connection_settings.h"
#include "server/db/value.h"

namespace vakor::db {

// A fully read result set. Small by construction: every statement of the system pages or limits
// its rows, so reading them all keeps the connection's lifetime simple and closes the cursor on
// every path.
struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;

    // Index of a column by name (case-insensitive), or -1.
    int columnIndex(std::string_view name) const;
};

// One row with its column names, as queryRow gives it.
struct Row {
    std::vector<std::string> columns;
    std::vector<Value> values;

    // The value of the named column (case-insensitive); Null when the column is absent.
    const Value& get(std::string_view name) const;
};

// How long one statement may run. Default is the installation's statement time-out
// (ConnectionSettings::statementTimeout, VAKOR_SQL_TIMEOUT): past it the database is asked to
// cancel the statement and the call fails with "statement timed out after N s". None sets no
// limit, for the administrators' maintenance resets, which may rewrite whole tables.
enum class TimeLimit { Default, None };

// What both the handle and a transaction offer, so a helper runs inside or outside a
// transaction alike.
class Execer {
public:
    virtual ~Execer() = default;
    // Runs a statement; gives the number of rows it affected.
    virtual Result<std::int64_t> exec(const std::string& sql, const Params& params = {},
                                      TimeLimit limit = TimeLimit::Default) = 0;
    // Runs a query and reads all its rows.
    virtual Result<Rows> query(const std::string& sql, const Params& params = {},
                               TimeLimit limit = TimeLimit::Default) = 0;
    // The first row of a query; an error "no rows in result set" when there is none.
    Result<Row> queryRow(const std::string& sql, const Params& params = {}, TimeLimit limit = TimeLimit::Default);
};

// A transaction holds one pooled connection until commit or rollback; destroying an unfinished
// one rolls it back.
class Transaction : public Execer {
public:
    virtual Status commit() = 0;
    virtual Status rollback() = 0;
};

struct PoolLimits {
    int maxOpen = 10;
    int maxIdle = 5;
    std::chrono::seconds maxLifetime{300};
};

// The process-wide pooled handle. Safe for concurrent use; when every connection is busy a
// caller waits for a free one. A connection found dead (the database restarted, the link
// dropped) is closed, never handed out again; a statement that failed on it runs once more on a
// new connection when none of it can have taken effect: a read, or a write whose connection was
// found dead before the write was sent. Writes inside a transaction are never repeated.
class Database : public Execer {
public:
    // Opens the handle for a driver connection description (see connection_string.h). No
    // connection is made yet.
    static Result<std::shared_ptr<Database>> open(const ConnectionSettings& settings,
                                                  PoolLimits limits = {});

    virtual Status ping() = 0;
    virtual Result<std::unique_ptr<Transaction>> begin() = 0;
    // Compiles a statement with parameters of these kinds without running it, so the database
    // resolves its names and checks its syntax: SQL Server compiles it under SET NOEXEC ON, the
    // embedded engine prepares it. The error is the database's own text.
    virtual Status compile(const std::string& sql, const Params& params) = 0;
    // Name of the backend, "sqlserver" or "sqlite", for logs and tests.
    virtual std::string backendName() const = 0;
};

}  // namespace vakor::db
