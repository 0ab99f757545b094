// The one place where an ODBC return code becomes an error value: the driver's diagnostic
// records, each with its SQLSTATE and message.
#pragma once

#include <string>

#include <sql.h>

#include "server/core/result.h"

namespace vakor::db::odbc {

struct DriverError {
    Error error;
    std::string sqlState;  // of the first record
    // Class 08: the link to the server is gone and the connection cannot be used again.
    bool connectionLost() const { return sqlState.rfind("08", 0) == 0; }
};

// "<message> (SQLSTATE xxxxx)" for every record, joined with "; "; `action` when the driver
// left no record.
DriverError driverError(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& action);

}  // namespace vakor::db::odbc
