/*
 * Lends out database connections and takes them back for reuse, within a limit on how many are
 * open. Both acquire methods go through take(), which reuses, opens or waits; the end of a lease
 * leads to giveBack(), which keeps or closes the connection and wakes a waiter. Pool and leases
 * share one State, so a lease may outlive the pool. The mutex guards `idle` and `open`, and is not
 * held while a connection is opened or closed.
 */
#include "server/db/connection_pool.h"

#include <vector>

namespace vakor::db {

struct ConnectionPool::State {
    struct Idle {
        std::unique_ptr<Connection> connection;
        Clock::time_point created;
    };

    ConnectionFactory factory;
    PoolLimits limits;
    mutable std::mutex mutex;
    std::condition_variable returned;
    std::deque<Idle> idle;  // most recently returned at the back
    // Connections on loan, idle or still being opened.
    int open = 0;

    // Age counts from the opening, not from the last return, so reuse does not prolong a
    // connection's life.
    bool expired(Clock::time_point created) const { return Clock::now() - created >= limits.maxLifetime; }

    // Takes a connection back: kept for reuse, or closed when it is broken, too old or one idle
    // connection too many. Closing happens outside the lock.
    void giveBack(std::unique_ptr<Connection> connection, Clock::time_point created) {
        bool reusable = !connection->broken() && !expired(created);
        {
            std::lock_guard lock(mutex);
            if (reusable && static_cast<int>(idle.size()) < limits.maxIdle) {
                idle.push_back(Idle{std::move(connection), created});
            } else {
                --open;
            }
        }
        // Needed in both cases: a waiter can use the idle connection or the freed slot.
        returned.notify_one();
        connection.reset();
    }
};

ConnectionPool::Lease& ConnectionPool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The held connection must go back first; overwriting it would close it while `open` still
        // counted it.
        release();
        state_ = std::move(other.state_);
        connection_ = std::move(other.connection_);
        created_ = other.created_;
        isNew_ = other.isNew_;
    }
    return *this;
}

ConnectionPool::Lease::~Lease() { release(); }

void ConnectionPool::Lease::release() {
    if (connection_ && state_) state_->giveBack(std::move(connection_), created_);
    connection_.reset();
}

ConnectionPool::ConnectionPool(ConnectionFactory factory, PoolLimits limits) : state_(std::make_shared<State>()) {
    state_->factory = std::move(factory);
    state_->limits = limits;
}

Result<ConnectionPool::Lease> ConnectionPool::acquire() { return take(false); }

Result<ConnectionPool::Lease> ConnectionPool::acquireNew() { return take(true); }

Result<ConnectionPool::Lease> ConnectionPool::take(bool onlyNew) {
    std::vector<std::unique_ptr<Connection>> closing;  // closed when this function returns, unlocked
    std::unique_lock lock(state_->mutex);
    while (true) {
        bool unlimited = state_->limits.maxOpen <= 0;
        // At the limit the front entry, idle the longest, gives up its slot: with maxOpen 2 and
        // both idle, `open` drops to 1 and the opening branch below can run.
        if (onlyNew && !unlimited && state_->open >= state_->limits.maxOpen && !state_->idle.empty()) {
            closing.push_back(std::move(state_->idle.front().connection));
            state_->idle.pop_front();
            --state_->open;
        }
        while (!onlyNew && !state_->idle.empty()) {
            State::Idle entry = std::move(state_->idle.back());
            state_->idle.pop_back();
            if (state_->expired(entry.created)) {
                closing.push_back(std::move(entry.connection));
                --state_->open;
                continue;
            }
            lock.unlock();
            return Lease(state_, std::move(entry.connection), entry.created, false);
        }
        if (unlimited || state_->open < state_->limits.maxOpen) {
            // The slot is taken before unlocking, so two callers cannot both open a connection for
            // the last one.
            ++state_->open;
            lock.unlock();
            auto made = state_->factory();
            if (!made) {
                lock.lock();
                // A failed opening returns its slot and wakes a waiter, which could otherwise
                // sleep on beside a free slot.
                --state_->open;
                lock.unlock();
                state_->returned.notify_one();
                return made.error();
            }
            return Lease(state_, std::move(*made), Clock::now(), true);
        }
        // After waking, the loop checks everything again, since another caller may have been
        // quicker or the wake-up spurious.
        state_->returned.wait(lock);
    }
}

int ConnectionPool::openCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

int ConnectionPool::idleCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->idle.size());
}

}  // namespace vakor::db
