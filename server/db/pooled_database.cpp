/*
 * Runs statements on pooled connections and hides a lost connection where that can be done without
 * running a write twice. Single calls go through onConnection, which borrows a connection, may
 * test it first and may repeat the work once on a new one. begin() instead moves its lease into a
 * PooledTransaction, which keeps that one connection until commit or rollback. Inside a
 * transaction nothing is retried, because a new connection would not hold the work done so far.
 */
#include "server/db/pooled_database.h"

#include <utility>

#include "server/core/log.h"
#include "server/db/statement_kind.h"

namespace vakor::db {
namespace {

constexpr const char* kFinishedMessage = "transaction already finished";

// TimeLimit::None becomes a timeout of zero; other limits use the configured one.
StatementTimeout timeoutFor(TimeLimit limit, StatementTimeout configured) {
    return limit == TimeLimit::None ? StatementTimeout{0} : configured;
}

class PooledTransaction : public Transaction {
public:
    PooledTransaction(ConnectionPool::Lease lease, StatementTimeout timeout)
        : lease_(std::move(lease)), timeout_(timeout) {}

    // An unfinished transaction rolls back, so an early return never leaves half a change.
    ~PooledTransaction() override {
        if (lease_) (void)rollback();
    }

    Result<std::int64_t> exec(const std::string& sql, const Params& params = {},
                              TimeLimit limit = TimeLimit::Default) override {
        if (!lease_) return Error{kFinishedMessage};
        return lease_->exec(sql, params, timeoutFor(limit, timeout_));
    }

    Result<Rows> query(const std::string& sql, const Params& params = {}, TimeLimit limit = TimeLimit::Default) override {
        if (!lease_) return Error{kFinishedMessage};
        return lease_->query(sql, params, timeoutFor(limit, timeout_));
    }

    Status commit() override {
        if (!lease_) return Error{kFinishedMessage};
        Status status = lease_->commit();
        // After a failed commit the rollback is a best effort and its own result is dropped, so
        // the caller sees why the commit failed. The lease goes back in either case, and a second
        // commit or rollback then gets kFinishedMessage.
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
    // Also serves as the state: a held lease means the transaction is open, an empty one that it
    // has finished.
    ConnectionPool::Lease lease_;
    StatementTimeout timeout_;
};

}  // namespace

PooledDatabase::PooledDatabase(std::string backendName, ConnectionFactory factory, PoolLimits limits,
                               StatementTimeout statementTimeout)
    : backendName_(std::move(backendName)), pool_(std::move(factory), limits), statementTimeout_(statementTimeout) {}

// `run` is called at most twice, and a second time only if `repeatable` is set and the first call
// broke the connection.
template <typename T, typename Run>
Result<T> PooledDatabase::onConnection(bool repeatable, bool checkBeforeWrite, Run run) {
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    // A write is sent only on a connection known to be alive: an idle one may have been closed
    // by the server since it was last used, and a write that fails on it cannot be repeated.
    if (checkBeforeWrite && !lease->isNew()) {
        Status alive = (*lease)->ping();
        // A ping that fails on a connection not marked broken is returned as an error; only a
        // broken one is replaced.
        if (!alive && !(*lease)->broken()) return alive.error();
        if (!alive) {
            lease->release();
            lease = pool_.acquireNew();
            if (!lease) return lease.error();
        }
    }
    Result<T> result = run(**lease);
    // An ordinary SQL error leaves the connection usable and would fail again, so it is returned
    // as it is. So is a write's lost connection: the server may have carried it out before the
    // link broke, and a repeated "n = n + 1" would count twice.
    if (result || !(*lease)->broken() || !repeatable) return result;
    logWrite(LogLevel::Warn, "DB_RECONNECT | %s | running the statement again on a new connection",
             result.error().message.c_str());
    lease->release();  // closes the dead connection
    // Asks for a new connection, since another idle one may have died for the same reason.
    auto fresh = pool_.acquireNew();
    if (!fresh) return wrap("reconnect", fresh.error());
    return run(**fresh);
}

Result<std::int64_t> PooledDatabase::exec(const std::string& sql, const Params& params, TimeLimit limit) {
    bool read = isReadOnlyStatement(sql);
    return onConnection<std::int64_t>(read, !read, [&](Connection& connection) {
        return connection.exec(sql, params, timeoutFor(limit, statementTimeout_));
    });
}

Result<Rows> PooledDatabase::query(const std::string& sql, const Params& params, TimeLimit limit) {
    // The text decides, not the method called: a statement that writes and also returns rows comes
    // through here and must not be repeated.
    bool read = isReadOnlyStatement(sql);
    return onConnection<Rows>(read, !read, [&](Connection& connection) {
        return connection.query(sql, params, timeoutFor(limit, statementTimeout_));
    });
}

Status PooledDatabase::ping() {
    // No check beforehand, as the work is itself a ping.
    return onConnection<void>(true, false, [](Connection& connection) { return connection.ping(); });
}

Status PooledDatabase::compile(const std::string& sql, const Params& params) {
    // Compiling does not run the statement, so even the text of a write may be tried again.
    return onConnection<void>(true, false, [&](Connection& connection) { return connection.compile(sql, params); });
}

Result<std::unique_ptr<Transaction>> PooledDatabase::begin() {
    // Nothing has run yet when starting fails, so a dead connection is replaced here too.
    auto lease = pool_.acquire();
    if (!lease) return lease.error();
    Status started = (*lease)->begin();
    if (!started && (*lease)->broken()) {
        lease->release();
        lease = pool_.acquireNew();
        if (!lease) return lease.error();
        started = (*lease)->begin();
    }
    if (!started) return started.error();
    // The lease moves into the transaction, so the connection stays out of the pool until it
    // finishes.
    return std::unique_ptr<Transaction>(std::make_unique<PooledTransaction>(std::move(*lease), statementTimeout_));
}

}  // namespace vakor::db
