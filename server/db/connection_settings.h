// What the configuration file tells about the recorder database, after decryption and parsing.
// The backend is chosen from the data source: "sqlite:<path>" selects the embedded engine (the
// path relative to the program directory); any other value names a SQL Server host.
#pragma once

#include <chrono>
#include <string>

namespace vakor::db {

struct ConnectionSettings {
    // Every member has a default, so designated initializers may name any of them alone.
    std::string dataSource{};  // host[\instance][,port]; the port is already appended
    std::string catalog{};
    std::string userId{};
    std::string password{};
    std::string exeDir{};  // base of a relative embedded database path
    std::string odbcDriver = "FreeTDS";    // VAKOR_ODBC_DRIVER
    bool verifyServerCertificate = false;  // VAKOR_DB_VERIFY_CERT=1
    // The certificate authorities FreeTDS verifies the server's certificate against when asked to
    // verify (VAKOR_DB_CA_FILE); empty: the system's.
    std::string caFile{};
    // How long a statement may run unless its caller sets no limit (VAKOR_SQL_TIMEOUT, seconds;
    // zero: no limit).
    std::chrono::seconds statementTimeout{kDefaultStatementTimeout};

    static constexpr std::chrono::seconds kDefaultStatementTimeout{30};
};

}  // namespace vakor::db
