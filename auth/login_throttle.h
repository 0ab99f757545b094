// Login throttling, in memory only, empty at every start.
//
// Per pair: five refused logins for one account from one client address within five minutes of
// the first lock that pair out until those five minutes have passed. The login API names the
// account by its Id, so every letter-case spelling of a name counts for the one account it signs
// in to; a name without an account is named by a digest of its lower-cased text.
//
// Per account: a hundred refused logins within an hour, from any addresses, lock the account
// everywhere until the hour has passed (NIST SP 800-63B allows at most 100 failed attempts).
//
// Every table has a fixed upper size: when it is full of running windows, a new key is not
// counted rather than a running window cut short.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vakor::auth {

// A window runs from the key's first counted failure; the lock does not extend while attempts
// go on.
inline constexpr std::chrono::seconds kLoginWindow{300};
inline constexpr int kLoginFailuresToLock = 5;
inline constexpr std::chrono::seconds kAccountWindow{3600};
inline constexpr int kAccountFailuresToLock = 100;
// Expired entries are swept when the table reaches this size, and again each time it has
// doubled since the last sweep, so the table holds at most about twice the pairs that failed
// within the last window.
inline constexpr std::size_t kLoginSweepMinSize = 1024;
// The most entries a table holds, whatever arrives (a key is under 120 bytes).
inline constexpr std::size_t kLoginTableMaxSize = 100000;

struct ThrottleLimits {
    std::chrono::seconds window = kLoginWindow;
    int failuresToLock = kLoginFailuresToLock;
    std::size_t maxEntries = kLoginTableMaxSize;
};

inline constexpr ThrottleLimits kAccountLimits{kAccountWindow, kAccountFailuresToLock, kLoginTableMaxSize};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` is the clock the windows are measured with; tests pass their own.
    explicit LoginThrottle(Now now = Clock::now, ThrottleLimits limits = {});

    // Whether the pair is locked out now. Forgets the pair when its window has passed.
    bool rateLimited(std::string_view username, std::string_view ip);
    // Counts one refused login: opens a new window when there is none or it has passed. True
    // when this failure is the one that locks the pair. A new pair is not counted while the
    // table is full of running windows.
    bool recordFailure(std::string_view username, std::string_view ip);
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
    // Removes entries whose window has passed; running windows are left as they are.
    void sweepExpired(Clock::time_point now);

    bool windowPassed(const Attempt& attempt, Clock::time_point now) const;

    Now now_;
    ThrottleLimits limits_;
    mutable std::mutex loginAttemptsMu_;
    std::unordered_map<std::string, Attempt> loginAttempts_;
    std::size_t nextSweepAt_ = kLoginSweepMinSize;
    Clock::time_point lastFullSweep_{};
};

// The process-wide tables that the login API uses.
LoginThrottle& loginThrottle();        // pairs of an account and an address
LoginThrottle& unknownNameThrottle();  // pairs of a name without an account and an address
LoginThrottle& accountThrottle();      // accounts, across all addresses

// The throttle's name for what a typed name signs in to: "#<Id>" for an account, otherwise
// "?" and a digest of the trimmed, lower-cased name (of fixed length, whatever was typed).
std::string throttleSubject(std::optional<std::int64_t> accountId, std::string_view typedName);

bool loginRateLimited(std::string_view subject, std::string_view ip);
// True when this failure locked the account (for its one log line).
bool recordLoginFailure(std::string_view subject, std::string_view ip, std::optional<std::int64_t> accountId);
void clearLoginFailures(std::string_view subject, std::string_view ip, std::optional<std::int64_t> accountId);

bool accountRateLimited(std::int64_t accountId);

}  // namespace vakor::auth
