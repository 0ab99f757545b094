// The ODBC driver a site gets when it names none: FreeTDS on Linux, Microsoft's ODBC Driver for
// SQL Server on Windows (which takes the Encrypt and TrustServerCertificate keywords; see
// server/db/odbc/odbc_connection_string.h).
#pragma once

namespace vakor::platform {

#ifdef _WIN32
inline constexpr const char* kDefaultOdbcDriver = "ODBC Driver 18 for SQL Server";
#else
inline constexpr const char* kDefaultOdbcDriver = "FreeTDS";
#endif

}  // namespace vakor::platform
