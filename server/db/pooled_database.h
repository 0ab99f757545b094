// The Database of every backend: statements run on a connection borrowed from the pool for the
// statement's duration; a transaction keeps its connection until it ends. A connection found
// dead is closed by the pool; the statement that found it runs once more on a new connection
// when nothing of it can have taken effect (see Database).
#pragma once

#include <memory>
#include <string>

#include "server/db/connection_pool.h"
#include "server/db/database.h"

namespace vakor::db {

class PooledDatabase : public Database {
public:
    PooledDatabase(std::string backendName, ConnectionFactory factory, PoolLimits limits,
                   StatementTimeout statementTimeout);

    Result<std::int64_t> exec(const std::string& sql, const Params& params = {},
                              TimeLimit limit = TimeLimit::Default) override;
    Result<Rows> query(const std::string& sql, const Params& params = {}, TimeLimit limit = TimeLimit::Default) override;
    Status ping() override;
    Result<std::unique_ptr<Transaction>> begin() override;
    Status compile(const std::string& sql, const Params& params) override;
    std::string backendName() const override { return backendName_; }

    const ConnectionPool& pool() const { return pool_; }

private:
    // Runs `run` on a pooled connection, and once more on a new one when the first died and
    // `repeatable` says nothing of it can have taken effect.
    template <typename T, typename Run>
    Result<T> onConnection(bool repeatable, bool checkBeforeWrite, Run run);

    std::string backendName_;
    ConnectionPool pool_;
    StatementTimeout statementTimeout_;
};

}  // namespace vakor::db
