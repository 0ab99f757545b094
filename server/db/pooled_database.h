// The Database of every backend: statements run on a connection borrowed from the pool for the
// statement's duration; a transaction keeps its connection until it ends.
#pragma once

#include <memory>
#include <string>

#include "server/db/connection_pool.h"
#include "server/db/database.h"

namespace vakor::db {

class PooledDatabase : public Database {
public:
    PooledDatabase(std::string backendName, ConnectionFactory factory, PoolLimits limits);

    Result<std::int64_t> exec(const std::string& sql, const Params& params = {}) override;
    Result<Rows> query(const std::string& sql, const Params& params = {}) override;
    Status ping() override;
    Result<std::unique_ptr<Transaction>> begin() override;
    std::string backendName() const override { return backendName_; }

    const ConnectionPool& pool() const { return pool_; }

private:
    std::string backendName_;
    ConnectionPool pool_;
};

}  // namespace vakor::db
