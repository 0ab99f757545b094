// One open connection of a backend, as the pool hands it out. Internal to the database module:
// feature code sees Database and Transaction only. A connection is used by one caller at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db {

// A statement's time limit on a connection; zero means none.
using StatementTimeout = std::chrono::seconds;

class Connection {
public:
    virtual ~Connection() = default;

    virtual Result<std::int64_t> exec(const std::string& sql, const Params& params, StatementTimeout timeout) = 0;
    virtual Result<Rows> query(const std::string& sql, const Params& params, StatementTimeout timeout) = 0;
    // Compiles without running (see Database::compile).
    virtual Status compile(const std::string& sql, const Params& params) = 0;

    virtual Status begin() = 0;
    virtual Status commit() = 0;
    virtual Status rollback() = 0;
    virtual Status ping() = 0;

    // True once the connection met an error that leaves it unusable (a lost link); the pool then
    // closes it instead of handing it out again.
    virtual bool broken() const = 0;
};

using ConnectionFactory = std::function<Result<std::unique_ptr<Connection>>()>;

}  // namespace vakor::db
