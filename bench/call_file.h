// What the call statement benches (vakor-search-bench, vakor-latest-bench) share: the SQLite
// file opened through the project's embedded backend as the server opens it, with no statement
// time-out (a benchmark statement runs to its end), and its searchable call tables in the
// server's order; and one way to report a failed run.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calls/call_tables.h"
#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/sqlite/sqlite_database.h"

namespace vakor::bench {

struct CallFile {
    std::shared_ptr<db::Database> db;
    std::vector<std::string> tables;  // searchable, the last one the newest
};

// The file and its call tables; a file that cannot be opened or holds no call table is an error.
inline Result<CallFile> openCallFile(const std::string& path, db::PoolLimits limits = {}) {
    auto db = db::sqlite::openDatabase(path, "", limits, std::chrono::seconds{0});
    if (!db) return db.error();
    auto discovered = calls::discoverTables(**db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = calls::searchableTables(*discovered);
    if (tables.empty()) return Error{"no call table"};
    return CallFile{std::move(*db), std::move(tables)};
}

// "program: message" on standard error; the exit status of a failed run.
inline int fail(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 1;
}

}  // namespace vakor::bench
