// Keys for new rows, made by this program rather than by the database. SQL Server refuses
// OUTPUT INSERTED without INTO on a table that has an enabled trigger, and the recorder may keep
// triggers on its tables; so every insert of a keyed row takes its VF_Id from here, sends it as
// a parameter and answers it, whatever triggers the table has.
#pragma once

#include <string>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db {

// A random (version 4, RFC 4122 variant) GUID in lower-case 8-4-4-4-12 text, from the system's
// cryptographic random source; an error when that source fails.
Result<std::string> newRowKey();

// Runs an INSERT whose @p1 is the new row's VF_Id: a fresh key goes first, `values` follow as
// @p2, @p3, ... Gives the key once the insert ran; the driver's error unchanged on failure.
Result<std::string> insertWithNewKey(Execer& db, const std::string& sql, const Params& values);

}  // namespace vakor::db
