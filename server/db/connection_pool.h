// The pool behind the shared database handle: at most maxOpen connections, at most maxIdle of
// them kept open while unused, each closed once it has lived maxLifetime. Connections are
// opened lazily; when all are busy a caller waits until one comes back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "server/db/connection.h"

namespace vakor::db {

class ConnectionPool {
    struct State;

public:
    using Clock = std::chrono::steady_clock;

    // A connection on loan; it goes back to the pool when the lease ends.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        Connection* operator->() const { return connection_.get(); }
        Connection& operator*() const { return *connection_; }
        explicit operator bool() const { return connection_ != nullptr; }
        // Returns the connection now (closed instead when it is broken).
        void release();
        // Whether the connection was opened for this lease rather than taken from the idle ones.
        bool isNew() const { return isNew_; }

    private:
        friend class ConnectionPool;
        Lease(std::shared_ptr<State> state, std::unique_ptr<Connection> connection, Clock::time_point created, bool isNew)
            : state_(std::move(state)), connection_(std::move(connection)), created_(created), isNew_(isNew) {}

        std::shared_ptr<State> state_;
        std::unique_ptr<Connection> connection_;
        Clock::time_point created_{};
        bool isNew_ = false;
    };

    ConnectionPool(ConnectionFactory factory, PoolLimits limits);

    // A free connection, a new one while fewer than maxOpen exist, or the next one returned.
    Result<Lease> acquire();
    // A newly opened connection, never an idle one: for a statement to run again after its
    // connection was found dead, when the idle ones may have died with it. At maxOpen, the
    // longest idle connection is closed to make room, or the caller waits for a free slot.
    Result<Lease> acquireNew();

    // Counts for tests and logs.
    int openCount() const;
    int idleCount() const;

private:
    Result<Lease> take(bool onlyNew);

    std::shared_ptr<State> state_;
};

}  // namespace vakor::db
