// What the configuration file tells about the recorder database, after decryption and parsing.
// The backend is chosen from the data source: "sqlite:<path>" selects the embedded engine (the
// path relative to the program directory); any other value names a SQL Server host.
#pragma once

#include <string>

namespace vakor::db {

struct ConnectionSettings {
    std::string dataSource;  // host[\instance][,port]; the port is already appended
    std::string catalog;
    std::string userId;
    std::string password;
    std::string exeDir;  // base of a relative embedded database path
    std::string odbcDriver = "FreeTDS";    // VAKOR_ODBC_DRIVER
    bool verifyServerCertificate = false;  // VAKOR_DB_VERIFY_CERT=1
};

}  // namespace vakor::db
