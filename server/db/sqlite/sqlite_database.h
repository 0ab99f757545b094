// The embedded engine as the database handle: a pool of connections to one SQLite file.
#pragma once

#include <memory>
#include <string>

#include "server/db/database.h"

namespace vakor::db::sqlite {

// The file is `path`, taken relative to `baseDir` unless absolute. It must exist: a missing
// file is an error at the first connection, never a fresh empty database.
Result<std::shared_ptr<Database>> openDatabase(const std::string& path, const std::string& baseDir, PoolLimits limits);

}  // namespace vakor::db::sqlite
