// The one place where an ODBC return code becomes an error value: the driver's diagnostic
// records, each with its SQLSTATE and message. They must be read before any other call on the
// same handle, which clears them.
#pragma once

#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/odbc/odbc_api.h"

namespace vakor::db::odbc {

struct DriverError {
    Error error;
    std::vector<std::string> sqlStates;  // of every record, in order
    // Class 08 in any record: the link to the server is gone. (FreeTDS reports a link the
    // server closed first as a warning-class record and the 08S01 only after it.)
    bool connectionLost() const;
    // HYT00: the statement's time-out passed and the driver cancelled it.
    bool timedOut() const;
};

// "<message> (SQLSTATE xxxxx)" for every record, joined with "; "; "<action> failed without a
// diagnostic" when the driver left no record.
DriverError driverError(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& action);

}  // namespace vakor::db::odbc
