/*
 * Turns a configured path into one file name and hands a pool the factory that opens connections
 * to it; nothing is opened here, so a bad path other than an empty one shows up on first use.
 */
#include "server/db/sqlite/sqlite_database.h"

#include <filesystem>

#include "server/db/pooled_database.h"
#include "server/db/sqlite/sqlite_connection.h"

namespace vakor::db::sqlite {

Result<std::shared_ptr<Database>> openDatabase(const std::string& path, const std::string& baseDir, PoolLimits limits,
                                               std::chrono::seconds statementTimeout) {
    if (path.empty()) return Error{"open db: empty embedded database path"};
    std::filesystem::path file(path);
    if (file.is_relative() && !baseDir.empty()) file = std::filesystem::path(baseDir) / file;
    std::string resolved = file.lexically_normal().string();
    // Captured by value, since the pool calls it after this function returns.
    ConnectionFactory factory = [resolved]() { return SqliteConnection::open(resolved); };
    return std::shared_ptr<Database>(std::make_shared<PooledDatabase>("sqlite", std::move(factory), limits, statementTimeout));
}

}  // namespace vakor::db::sqlite
