// The generator's database file, written with the SQLite C API directly: one transaction and
// prepared statements, which is what lets a million calls go in well under a minute.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::demo {

// One value of an inserted row.
class Cell {
public:
    Cell(std::nullptr_t) {}
    Cell(int value) : kind_(Kind::Integer), integer_(value) {}
    Cell(std::int64_t value) : kind_(Kind::Integer), integer_(value) {}
    Cell(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0) {}
    Cell(double value) : kind_(Kind::Real), real_(value) {}
    Cell(const char* value) : kind_(Kind::Text), text_(value) {}
    Cell(std::string_view value) : kind_(Kind::Text), text_(value) {}
    Cell(const std::string& value) : kind_(Kind::Text), text_(value) {}
    Cell(const std::optional<std::string>& value) {
        if (value) {
            kind_ = Kind::Text;
            text_ = *value;
        }
    }

    int bind(sqlite3_stmt* statement, int index) const;

private:
    enum class Kind { Null, Integer, Real, Text };
    Kind kind_ = Kind::Null;
    std::int64_t integer_ = 0;
    double real_ = 0;
    std::string_view text_;  // the caller's text outlives the insert
};

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

    // Binds the cells to ?1, ?2, ... and runs the statement once.
    Status insert(std::initializer_list<Cell> cells);

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

class SqliteFile {
public:
    // Creates the file afresh (an existing one is replaced).
    static Result<std::unique_ptr<SqliteFile>> create(const std::string& path);

    Status exec(const std::string& sql);
    Result<Statement> prepare(const std::string& sql);

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    explicit SqliteFile(sqlite3* db) : db_(db) {}
    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace vakor::demo
