// SQL Server over ODBC as the database handle.
#pragma once

#include <memory>
#include <string>

#include "server/db/database.h"

namespace vakor::db::odbc {

// No connection is made yet; the first statement or ping connects. For FreeTDS asked to verify
// the server's certificate, the FreeTDS configuration file is written first (beside the
// system's temporary files) and FREETDSCONF names it for this process.
Result<std::shared_ptr<Database>> openDatabase(const ConnectionSettings& settings, PoolLimits limits);

// A handle over any ODBC connection string, for the tests that drive other drivers.
std::shared_ptr<Database> openWithConnectionString(const std::string& connectionString, PoolLimits limits,
                                                   std::chrono::seconds statementTimeout);

}  // namespace vakor::db::odbc
