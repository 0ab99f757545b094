// The SQL Server functions the embedded engine lacks, registered on every connection: NEWID,
// CONCAT, LEN, SQL Server's LIKE (in place of the engine's own), and the checked date-time
// conversion that CAST(... AS DATETIME2) is rewritten to.
#pragma once

#include <sqlite3.h>

#include "server/core/result.h"

namespace vakor::db::sqlite {

Status registerSqlServerFunctions(sqlite3* db);

}  // namespace vakor::db::sqlite
