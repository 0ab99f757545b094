// SQL Server over ODBC as the database handle.
#pragma once

#include <memory>

#include "server/db/database.h"

namespace vakor::db::odbc {

// No connection is made yet; the first statement or ping connects.
Result<std::shared_ptr<Database>> openDatabase(const ConnectionSettings& settings, PoolLimits limits);

}  // namespace vakor::db::odbc
