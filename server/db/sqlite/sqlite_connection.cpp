/*
 * Runs SQL Server statements on a SQLite database. exec() and query() take the same path: the text
 * is rewritten, prepared or found in the per-connection cache, bound, then stepped under an
 * optional time limit, and the statement is reset on the way out. query() also turns stored values
 * back into bits and date-times, which the engine has no types for. Engine errors go through
 * fail(), which notes when the connection is no longer usable. Transaction control skips the
 * rewriter and the cache.
 */
#include "server/db/sqlite/sqlite_connection.h"

#include <type_traits>
#include <vector>

#include "server/core/strings.h"
#include "server/db/date_time_text.h"
#include "server/db/sqlite/sql_rewriter.h"
#include "server/db/sqlite/sqlite_functions.h"

namespace vakor::db::sqlite {
namespace {

// How long a writer waits for another connection's write to finish before failing with
// "database is locked".
constexpr int kBusyTimeoutMs = 5000;
// Prepared statements kept per connection; past this the cache starts again.
constexpr std::size_t kMaxCachedStatements = 64;
// How many virtual machine steps run between two looks at the clock while a statement has a
// time limit: often enough to stop within milliseconds, rare enough to cost nothing measurable.
constexpr int kStepsBetweenClockChecks = 1000;

// Readers never wait for the writer in WAL mode; NORMAL sync is safe with WAL.
constexpr const char* kJournalPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";

// INFORMATION_SCHEMA.TABLES over the catalogue: names compare without case, as they do under
// the recorder database's collation.
const std::string kInformationSchemaView = std::string("CREATE TEMP VIEW IF NOT EXISTS ") +
                                           kInformationSchemaTablesView +
                                           " AS SELECT 'Vakor' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA,"
                                           " name COLLATE NOCASE AS TABLE_NAME,"
                                           " CASE type WHEN 'table' THEN 'BASE TABLE' ELSE 'VIEW' END AS TABLE_TYPE"
                                           " FROM main.sqlite_master"
                                           " WHERE type IN ('table', 'view') AND substr(name, 1, 7) <> 'sqlite_'";

enum class ColumnKind { Plain, DateTime, Bit };

// The alias list is looked at first because the engine reports a declared type for plain table
// columns but none for an expression such as a rewritten CAST. A declared "DATETIME2" counts as a
// date-time because it contains "date", while "bit" must match as a whole word.
ColumnKind kindOf(sqlite3_stmt* statement, int column, const RewrittenSql& rewritten) {
    const char* name = sqlite3_column_name(statement, column);
    for (const auto& dateTimeColumn : rewritten.dateTimeColumns) {
        if (name && iequals(name, dateTimeColumn)) return ColumnKind::DateTime;
    }
    const char* declared = sqlite3_column_decltype(statement, column);
    if (declared == nullptr) return ColumnKind::Plain;
    std::string type = asciiLower(declared);
    if (type == "bit") return ColumnKind::Bit;
    if (type.find("date") != std::string::npos || type.find("time") != std::string::npos) return ColumnKind::DateTime;
    return ColumnKind::Plain;
}

// The engine types each value, not each column, so the switch follows what is stored in this row.
// The kind only refines integers and text: a NULL in a bit column is still Null.
Value readValue(sqlite3_stmt* statement, int column, ColumnKind kind) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return Null{};
        case SQLITE_INTEGER: {
            std::int64_t number = sqlite3_column_int64(statement, column);
            if (kind == ColumnKind::Bit) return number != 0;
            return number;
        }
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
            // The engine returns a null pointer for an empty blob, and std::string must not be
            // built from one. The pointer is fetched before the size, the order SQLite asks for,
            // since fetching may convert the value.
            return Bytes{std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))};
        }
        default: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            std::string text(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
            if (kind == ColumnKind::DateTime) {
                // Text that does not parse as a date-time is returned as it is, so one odd value
                // does not fail the whole query.
                if (auto parsed = parseDateTimeText(text)) return *parsed;
            }
            return text;
        }
    }
}

// Puts a statement back to its initial state on every path out of a call.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit() {
        // The statement stays in the cache, so it must be ready for its next user: the engine
        // refuses to bind to one that is still running, and an unfinished read would keep its
        // lock.
        sqlite3_reset(statement_);
        // A reset keeps the bound values, so they are cleared separately; otherwise a large text
        // or blob would stay in memory with the cached statement.
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

}  // namespace

// Sets the statement's deadline for the progress handler and clears it on every path out.
class SqliteConnection::Deadline {
public:
    Deadline(SqliteConnection& connection, StatementTimeout timeout) : connection_(connection) {
        // Stored even when it is zero, because the destructor and fail() read it to tell whether a
        // limit is in force.
        connection_.timeout_ = timeout;
        if (timeout.count() <= 0) return;
        connection_.deadline_ = std::chrono::steady_clock::now() + timeout;
        sqlite3_progress_handler(connection_.db_.get(), kStepsBetweenClockChecks, &SqliteConnection::interruptWhenLate,
                                 &connection_);
    }
    ~Deadline() {
        // Left in place, the handler would go on checking a deadline that has passed and interrupt
        // later statements, COMMIT among them.
        if (connection_.timeout_.count() > 0) sqlite3_progress_handler(connection_.db_.get(), 0, nullptr, nullptr);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    SqliteConnection& connection_;
};

// A non-zero answer makes the running step fail with SQLITE_INTERRUPT, which fail() reports as a
// timeout. The steady clock keeps a change of the system time from shortening or stretching the
// limit.
int SqliteConnection::interruptWhenLate(void* connection) {
    auto* self = static_cast<SqliteConnection*>(connection);
    return std::chrono::steady_clock::now() >= self->deadline_ ? 1 : 0;
}

Result<std::unique_ptr<Connection>> SqliteConnection::open(const std::string& path) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. NOMUTEX
    // turns off the engine's own locking of the connection, so callers must not use one connection
    // from two threads at once.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes the handle before rc is looked at: a failed open usually still returns one, which
    // holds the error message and has to be closed.
    DatabasePtr db(raw);
    if (rc != SQLITE_OK) {
        return Error{"open " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // A database another process holds open in another journal mode keeps working without WAL.
    (void)sqlite3_exec(db.get(), kJournalPragmas, nullptr, nullptr, nullptr);
    Status functions = registerSqlServerFunctions(db.get());
    if (!functions) return wrap("open " + path, functions.error());
    // A temporary view belongs to the connection and is not written to the file, so it is created
    // at every open.
    if (sqlite3_exec(db.get(), kInformationSchemaView.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Error{"open " + path + ": " + sqlite3_errmsg(db.get())};
    }
    return std::unique_ptr<Connection>(new SqliteConnection(std::move(db)));
}

Error SqliteConnection::fail(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xFF is 10, SQLITE_IOERR. Without the mask such codes would miss the comparisons below.
    int primary = code & 0xFF;
    if (primary == SQLITE_INTERRUPT && timeout_.count() > 0) {
        return Error{"statement timed out after " + std::to_string(timeout_.count()) + " s"};
    }
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        broken_ = true;
    }
    return Error{sqlite3_errmsg(db_.get())};
}

// The cache owns the statement and the caller gets a bare pointer. That pointer holds until a
// later call with a new text finds the cache full and empties it, so a caller must finish with one
// statement before preparing the next.
Result<sqlite3_stmt*> SqliteConnection::prepare(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second.get();
    if (statements_.size() >= kMaxCachedStatements) statements_.clear();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                &tail);
    StatementPtr statement(raw);
    if (rc != SQLITE_OK) return fail(rc);
    if (statement == nullptr) return Error{"empty statement"};
    // The engine compiles the first statement and leaves the rest in tail. White space and one
    // further ";" are let through; anything else, even a comment, is refused, since it would
    // otherwise be dropped silently.
    if (tail && !trim(std::string_view(tail)).empty() && trim(std::string_view(tail)) != ";") {
        return Error{"embedded engine: one statement per call"};
    }
    sqlite3_stmt* kept = statement.get();
    statements_.emplace(sql, std::move(statement));
    return kept;
}

Status SqliteConnection::bind(sqlite3_stmt* statement, const Params& params) {
    int count = sqlite3_bind_parameter_count(statement);
    // Parameters count from 1 and params from 0, so ?1 takes params[0]. A statement that uses only
    // ?3 reports a count of 3: indexes 1 and 2 have no name and are skipped, but three values must
    // still be given. Surplus values are ignored.
    for (int index = 1; index <= count; ++index) {
        if (sqlite3_bind_parameter_name(statement, index) == nullptr) continue;  // a number not used
        if (static_cast<std::size_t>(index) > params.size()) {
            return Error{"statement uses @p" + std::to_string(index) + " but " + std::to_string(params.size()) +
                         " parameters were given"};
        }
        int rc = std::visit(
            [&](const auto& value) -> int {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, Null>) {
                    return sqlite3_bind_null(statement, index);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return sqlite3_bind_int64(statement, index, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    return sqlite3_bind_double(statement, index, value);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    return sqlite3_bind_blob64(statement, index, value.data.data(), value.data.size(), SQLITE_TRANSIENT);
                } else if constexpr (std::is_same_v<T, bool>) {
                    return sqlite3_bind_int(statement, index, value ? 1 : 0);
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    std::string text = formatDateTimeText(value, true);
                    // SQLITE_TRANSIENT makes the engine copy the bytes during the call. That is
                    // essential here, as text is a local that is gone before the statement is
                    // stepped.
                    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                } else {
                    // GUID columns hold lower-case text.
                    std::string text = asciiLower(value.text);
                    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            },
            params[static_cast<std::size_t>(index - 1)]);
        if (rc != SQLITE_OK) return fail(rc);
    }
    return {};
}

Result<SqliteConnection::Prepared> SqliteConnection::prepareBound(const std::string& sql, const Params& params) {
    auto rewritten = rewriteCached(sql);
    if (!rewritten) return rewritten.error();
    auto statement = prepare((*rewritten)->sql);
    if (!statement) return statement.error();
    Status bound = bind(*statement, params);
    if (!bound) {
        // ResetOnExit is not set up until this method has succeeded, so values bound before the
        // failure are cleared by hand.
        sqlite3_clear_bindings(*statement);
        return bound.error();
    }
    // The rewritten text travels with the statement because query() needs its date-time aliases to
    // classify the columns.
    return Prepared{*statement, std::move(*rewritten)};
}

Result<std::int64_t> SqliteConnection::exec(const std::string& sql, const Params& params, StatementTimeout timeout) {
    auto prepared = prepareBound(sql, params);
    if (!prepared) return prepared.error();
    ResetOnExit reset(prepared->statement);
    // Declared after the reset guard and so destroyed before it: the progress handler is gone by
    // the time the statement is reset.
    Deadline deadline(*this, timeout);
    int rc;
    // Rows, such as those of a RETURNING clause, are stepped over and dropped; the statement has
    // finished only when the step returns SQLITE_DONE.
    while ((rc = sqlite3_step(prepared->statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(rc);
    return static_cast<std::int64_t>(sqlite3_changes64(db_.get()));
}

Result<Rows> SqliteConnection::query(const std::string& sql, const Params& params, StatementTimeout timeout) {
    auto prepared = prepareBound(sql, params);
    if (!prepared) return prepared.error();
    sqlite3_stmt* statement = prepared->statement;
    ResetOnExit reset(statement);
    Deadline deadline(*this, timeout);

    Rows rows;
    int columnCount = sqlite3_column_count(statement);
    std::vector<ColumnKind> kinds;
    for (int i = 0; i < columnCount; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        rows.columns.emplace_back(name ? name : "");
        // The kinds depend on names and declared types, not on values, so they are worked out once
        // here and used for every row.
        kinds.push_back(kindOf(statement, i, *prepared->rewritten));
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i) row.push_back(readValue(statement, i, kinds[static_cast<std::size_t>(i)]));
        rows.rows.push_back(std::move(row));
    }
    // An error or timeout part-way discards the rows read so far, so a caller never takes a
    // partial result for a full one. The return value is built before the guards run, so fail()
    // reads the message before the reset.
    if (rc != SQLITE_DONE) return fail(rc);
    return rows;
}

// Preparing resolves every table and column name, as compiling does on SQL Server.
Status SqliteConnection::compile(const std::string& sql, const Params&) {
    auto rewritten = rewriteCached(sql);
    if (!rewritten) return rewritten.error();
    // The statement stays in the cache, so a later exec() or query() with the same text need not
    // prepare it again.
    auto statement = prepare((*rewritten)->sql);
    if (!statement) return statement.error();
    return {};
}

// Goes straight to the engine with no rewriting and no time limit of its own; a wait for a lock is
// bounded by the busy timeout.
Status SqliteConnection::runControl(const char* sql) {
    int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return {};
}

// IMMEDIATE takes the write lock at once (waiting up to the busy timeout), so a transaction
// that reads before it writes never fails half-way on an upgrade.
Status SqliteConnection::begin() { return runControl("BEGIN IMMEDIATE"); }

Status SqliteConnection::commit() { return runControl("COMMIT"); }

Status SqliteConnection::rollback() {
    if (sqlite3_get_autocommit(db_.get())) return {};  // nothing open: the engine already rolled back
    return runControl("ROLLBACK");
}

// Failure goes through fail(), so a ping that meets an I/O or corruption error also sets broken_.
Status SqliteConnection::ping() { return runControl("SELECT 1"); }

}  // namespace vakor::db::sqlite
