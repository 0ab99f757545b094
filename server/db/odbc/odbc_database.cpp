/*
 * Turns connection settings into a pooled SQL Server handle. The connection string is built first,
 * then a FreeTDS configuration is installed if the build produced one, and last the pool receives
 * a factory that opens connections from the string. A failure in the first two steps is returned
 * before a pool exists.
 */
#include "server/db/odbc/odbc_database.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/db/odbc/odbc_connection.h"
#include "server/db/odbc/odbc_connection_string.h"
#include "server/db/pooled_database.h"
#include "server/platform/process.h"

namespace vakor::db::odbc {
namespace {

// Writes the FreeTDS configuration and points the driver at it. It holds no secret: the
// server's address, the protocol and where the certificate authorities are.
Status installFreeTdsConfig(const std::string& text) {
    std::error_code ec;
    std::filesystem::path directory = std::filesystem::temp_directory_path(ec);
    if (ec) return Error{"FreeTDS configuration: " + ec.message()};
    // The process id keeps two running processes from overwriting each other's file; a second open
    // in the same process replaces the first one's text.
    std::filesystem::path file = directory / ("vakor-freetds-" + std::to_string(platform::processId()) + ".conf");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream state tested next.
    out.close();
    if (!out) return Error{"FreeTDS configuration: cannot write " + file.string()};
    if (Status set = platform::setEnvironment("FREETDSCONF", file.string()); !set) {
        return wrap("FreeTDS configuration", set.error());
    }
    return {};
}

}  // namespace

Result<std::shared_ptr<Database>> openDatabase(const ConnectionSettings& settings, PoolLimits limits) {
    auto connection = buildConnectionString(settings);
    if (!connection) return wrap("open db", connection.error());
    if (!connection->freeTdsConfig.empty()) {
        if (Status installed = installFreeTdsConfig(connection->freeTdsConfig); !installed) {
            return wrap("open db", installed.error());
        }
    }
    return openWithConnectionString(connection->connectionString, limits, settings.statementTimeout);
}

std::shared_ptr<Database> openWithConnectionString(const std::string& connectionString, PoolLimits limits,
                                                   std::chrono::seconds statementTimeout) {
    // The string is captured by value because the factory outlives this call.
    ConnectionFactory factory = [connectionString]() { return OdbcConnection::open(connectionString); };
    return std::make_shared<PooledDatabase>("sqlserver", std::move(factory), limits, statementTimeout);
}

}  // namespace vakor::db::odbc
