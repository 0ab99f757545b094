/*
 * Creates a SQLite database and inserts rows of typed values through reusable prepared statements,
 * handing failures back as error texts. A statement keeps a plain pointer to its connection for
 * those texts, so the database object should outlive its statements.
 */
#include "db/demo/sqlite_writer.h"

#include <filesystem>

namespace vakor::demo {

int Cell::bind(sqlite3_stmt* statement, int index) const {
    switch (kind_) {
        case Kind::Integer:
            return sqlite3_bind_int64(statement, index, integer_);
        case Kind::Real:
            return sqlite3_bind_double(statement, index, real_);
        case Kind::Text:
            // SQLITE_STATIC makes SQLite read the caller's text in place, so it must stay alive
            // until the step is done.
            return sqlite3_bind_text64(statement, index, text_.data(), text_.size(), SQLITE_STATIC, SQLITE_UTF8);
        case Kind::Null:
            break;
    }
    return sqlite3_bind_null(statement, index);
}

Status Statement::insert(std::initializer_list<Cell> cells) {
    int index = 1;
    for (const auto& cell : cells) {
        if (cell.bind(statement_.get(), index++) != SQLITE_OK) return Error{sqlite3_errmsg(db_)};
    }
    int rc = sqlite3_step(statement_.get());
    // Resetting and clearing before the check leaves the statement ready for another row even
    // after a failure, with no pointers to the old text.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    if (rc != SQLITE_DONE) return Error{sqlite3_errmsg(db_)};
    return {};
}

Result<std::unique_ptr<SqliteFile>> SqliteFile::create(const std::string& path) {
    std::error_code ignored;
    // A leftover journal or WAL could otherwise be applied to the new database. Missing files are
    // no error.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ignored);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually returns a handle even when opening fails, so it is owned before the check and
    // gets closed.
    std::unique_ptr<SqliteFile> file(new SqliteFile(raw));
    if (rc != SQLITE_OK) return Error{"create " + path + ": " + sqlite3_errstr(rc)};
    return file;
}

Status SqliteFile::exec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
    std::unique_ptr<char, decltype(&sqlite3_free)> owned(message, &sqlite3_free);
    if (rc != SQLITE_OK) return Error{message ? message : sqlite3_errstr(rc)};
    return {};
}

Result<Statement> SqliteFile::prepare(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(db_.get(), raw);
    if (rc != SQLITE_OK) return Error{"prepare: " + std::string(sqlite3_errmsg(db_.get()))};
    return statement;
}

}  // namespace vakor::demo
