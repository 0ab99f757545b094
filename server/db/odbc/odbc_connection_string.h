// The ODBC connection string for SQL Server. Every value is brace-quoted with "}" doubled, so a
// ";" "=" or "}" in a password or name stays inside its value and cannot add a keyword. The
// connection is always encrypted; the server's certificate is accepted as presented unless the
// installation asks for it to be verified.
#pragma once

#include <string>
#include <string_view>

#include "server/core/result.h"
#include "server/db/connection_settings.h"

namespace vakor::db::odbc {

// "{value}" with every "}" doubled.
std::string quoteValue(std::string_view value);

// host, optional "\instance", optional ",port", as a data source names a SQL Server.
struct ServerAddress {
    std::string host;
    std::string instance;
    std::string port;
};
ServerAddress parseDataSource(std::string_view dataSource);

// Fails when a value cannot be passed safely: one holding "};" (which FreeTDS up to 1.3 ends
// a quoted value at, whatever the doubling) or a NUL character.
Result<std::string> buildConnectionString(const ConnectionSettings& settings);

}  // namespace vakor::db::odbc
