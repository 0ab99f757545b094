// The embedded engine as the database handle: a pool of connections to one SQLite file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/db/database.h"

namespace vakor::db::sqlite {

// The file is `path`, taken relative to `baseDir` unless absolute. It must exist: a missing
// file is an error at the first connection, never a fresh empty database.
// Statements stop after `statementTimeout` unless their caller sets no limit.
Result<std::shared_ptr<Database>> openDatabase(const std::string& path, const std::string& baseDir, PoolLimits limits,
                                               std::chrono::seconds statementTimeout);

}  // namespace vakor::db::sqlite
