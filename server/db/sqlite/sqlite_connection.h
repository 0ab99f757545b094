// One connection of the embedded engine: statements are rewritten from the SQL Server dialect,
// prepared once per connection and kept, and their values typed as SQL Server would deliver
// them (DATETIME columns as date-times, BIT columns as booleans).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include <sqlite3.h>

#include "server/db/connection.h"
#include "server/db/sqlite/sql_rewriter.h"

namespace vakor::db::sqlite {

class SqliteConnection : public Connection {
public:
    // Opens an existing database file read-write, in WAL mode with a busy timeout, with the SQL
    // Server functions and the INFORMATION_SCHEMA.TABLES view in place.
    static Result<std::unique_ptr<Connection>> open(const std::string& path);

    Result<std::int64_t> exec(const std::string& sql, const Params& params, StatementTimeout timeout) override;
    Result<Rows> query(const std::string& sql, const Params& params, StatementTimeout timeout) override;
    Status compile(const std::string& sql, const Params& params) override;
    Status begin() override;
    Status commit() override;
    Status rollback() override;
    Status ping() override;
    bool broken() const override { return broken_; }

private:
    struct DatabaseCloser {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    explicit SqliteConnection(DatabasePtr db) : db_(std::move(db)) {}

    struct Prepared {
        sqlite3_stmt* statement;
        std::shared_ptr<const RewrittenSql> rewritten;
    };

    // The prepared statement for a rewritten text, from this connection's cache.
    Result<sqlite3_stmt*> prepare(const std::string& sql);
    // The statement for SQL Server text, rewritten, prepared and with its parameters bound.
    Result<Prepared> prepareBound(const std::string& sql, const Params& params);
    Status bind(sqlite3_stmt* statement, const Params& params);
    Status runControl(const char* sql);
    // The engine's error for a result code; marks the connection broken when the file is
    // damaged or unreadable.
    Error fail(int code);
    // Interrupts the running statement once its deadline has passed (a progress handler).
    static int interruptWhenLate(void* connection);

    // The time limit of the statement being run; the progress handler stops it past this.
    class Deadline;

    DatabasePtr db_;  // declared first: destroyed after the statements
    std::unordered_map<std::string, StatementPtr> statements_;
    bool broken_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    StatementTimeout timeout_{0};
};

}  // namespace vakor::db::sqlite
