#include "server/db/pooled_database.h"

#include <utility>

namespace vakor::db {
namespace {

constexpr const char* kFinishedMessage = "transaction already finished";

class PooledTransaction : public Transaction {
public:
    explicit PooledTransaction(ConnectionPool::Lease lease) : lease_(std::move(lease)) {}

    // An unfinished transaction rolls back, so an early return never leaves half a change.
    ~PooledTransaction() override {
        if (lease_) (void)rollback();
    }

    Result<std::int64_t> exec(const std::string& sql, const Params& params = {}) override {
        if (!lease_) return Error{kFinishedMessage};
        return lease_->exec(sql, params);
    }

    Result<Rows> query(const std::string& sql, const Params& params = {}) override {
        if (!lease_) return Error{kFinishedMessage};
        return lease_->query(sql, params);
    }

    Status commit() override {
        if (!lease_) return Error{kFinishedMessage};
        Status status = lease_->commit();
        if (!status) (void)lease_->rollback();
        lease_.release();
        return status;
    }

    Status rollback() override {
        if (!lease_) return Error{kFinishedMessage};
        Status status = lease_->rollback();
        lease_.release();
        return status;
    }

private:
    ConnectionPool::Lease lease_;
};

}  // namespace

PooledDatabase::PooledDatabase(std::string backendName, ConnectionFactory factory, PoolLimits limits)
    : backendName_(std::move(backendName)), pool_(std::move(factory), limits) {}

Result<std::int64_t> PooledDatabase::exec(const std::string& sql, const Params& params) {
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    return (*lease)->exec(sql, params);
}

Result<Rows> PooledDatabase::query(const std::string& sql, const Params& params) {
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    return (*lease)->query(sql, params);
}

Status PooledDatabase::ping() {
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    return (*lease)->ping();
}

Result<std::unique_ptr<Transaction>> PooledDatabase::begin() {
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    Status started = (*lease)->begin();
    if (!started) return started.error();
    return std::unique_ptr<Transaction>(std::make_unique<PooledTransaction>(std::move(*lease)));
}

}  // namespace vakor::db
