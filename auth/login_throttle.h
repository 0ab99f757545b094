// Login throttling: five refused logins for one user name from one client address within five
// minutes of the first lock that pair out until those five minutes have passed. The table lives
// in memory only and starts empty with the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vakor::auth {

// A window runs from the pair's first counted failure; the lock does not extend while attempts
// go on.
inline constexpr std::chrono::seconds kLoginWindow{300};
inline constexpr int kLoginFailuresToLock = 5;
// Expired entries are swept when the table reaches this size, and again each time it has
// doubled since the last sweep, so the table holds at most about twice the pairs that failed
// within the last window.
inline constexpr std::size_t kLoginSweepMinSize = 1024;

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` is the clock the windows are measured with; tests pass their own.
    explicit LoginThrottle(Now now = Clock::now);

    // Whether the pair is locked out now. Forgets the pair when its window has passed.
    bool rateLimited(std::string_view username, std::string_view ip);
    // Counts one refused login: opens a new window when there is none or it has passed.
    void recordFailure(std::string_view username, std::string_view ip);
    // Forgets the pair (after a successful login).
    void clearFailures(std::string_view username, std::string_view ip);

    // The failures counted for the pair, nullopt when it has no entry. For tests and inspection.
    std::optional<int> failureCount(std::string_view username, std::string_view ip) const;
    std::size_t size() const;

private:
    struct Attempt {
        int count = 0;
        Clock::time_point firstFail;
    };

    static std::string key(std::string_view username, std::string_view ip);
    static bool windowPassed(const Attempt& attempt, Clock::time_point now);
    // Removes entries whose window has passed; running windows are left as they are.
    void sweepExpired(Clock::time_point now);

    Now now_;
    mutable std::mutex loginAttemptsMu_;
    std::unordered_map<std::string, Attempt> loginAttempts_;
    std::size_t nextSweepAt_ = kLoginSweepMinSize;
};

// The process-wide table that the login API uses.
LoginThrottle& loginThrottle();

bool loginRateLimited(std::string_view username, std::string_view ip);
void recordLoginFailure(std::string_view username, std::string_view ip);
void clearLoginFailures(std::string_view username, std::string_view ip);

}  // namespace vakor::auth
