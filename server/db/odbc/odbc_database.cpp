#include "server/db/odbc/odbc_database.h"

#include "server/db/odbc/odbc_connection.h"
#include "server/db/odbc/odbc_connection_string.h"
#include "server/db/pooled_database.h"

namespace vakor::db::odbc {

Result<std::shared_ptr<Database>> openDatabase(const ConnectionSettings& settings, PoolLimits limits) {
    auto connectionString = buildConnectionString(settings);
    if (!connectionString) return wrap("open db", connectionString.error());
    ConnectionFactory factory = [text = std::move(*connectionString)]() { return OdbcConnection::open(text); };
    return std::shared_ptr<Database>(std::make_shared<PooledDatabase>("sqlserver", std::move(factory), limits));
}

}  // namespace vakor::db::odbc
