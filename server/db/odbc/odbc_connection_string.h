// The ODBC connection string for SQL Server, for FreeTDS (the driver on Linux) or Microsoft's
// driver (on Windows; any driver whose name does not say FreeTDS).
//
// Values are written so that each driver reads back exactly the text given and a ";" "=" or "}"
// inside one cannot add a keyword:
//   - Microsoft's driver reads the ODBC form: "{value}" with every "}" doubled.
//   - FreeTDS up to 1.3 ends a braced value at the first "};" and keeps "}}" as two braces. A
//     value without ";" (and not starting with "{") is therefore written bare, which every
//     FreeTDS version reads exactly; any other is written "{value}" undoubled, and a value
//     holding "};" cannot be carried at all and is refused.
//
// The link is always encrypted. FreeTDS reads only its own keywords: Encryption=require (it
// ignores Encrypt and TrustServerCertificate), the protocol pinned to TDS 7.4 (without it, a
// server that accepts and never answers makes its automatic version search loop for ever),
// and, to verify the server's certificate, a section of a FreeTDS configuration file naming the
// certificate authorities ("ca file") and asking for the host name to be checked: its
// connection string names that section instead of the host.
#pragma once

#include <string>
#include <string_view>

#include "server/core/result.h"
#include "server/db/connection_settings.h"

namespace vakor::db::odbc {

// The section of the FreeTDS configuration file that a verifying connection names.
inline constexpr std::string_view kFreeTdsSection = "vakor_database";

bool isFreeTds(std::string_view driver);

// host, optional "\instance", optional ",port", as a data source names a SQL Server.
struct ServerAddress {
    std::string host;
    std::string instance;
    std::string port;
};
ServerAddress parseDataSource(std::string_view dataSource);

struct DriverConnection {
    std::string connectionString;
    // For FreeTDS asked to verify the certificate: the configuration file's text, whose section
    // kFreeTdsSection holds the server, port, protocol, encryption and certificate checks.
    // Empty otherwise.
    std::string freeTdsConfig;
};

// Fails, naming the keyword, when a value cannot be carried exactly: "};" for FreeTDS, a NUL
// character, or a line break in a value FreeTDS reads from its configuration file.
Result<DriverConnection> buildConnectionString(const ConnectionSettings& settings);

}  // namespace vakor::db::odbc
