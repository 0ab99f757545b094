#include "auth/login_throttle.h"

#include <algorithm>
#include <utility>

namespace vakor::auth {

LoginThrottle::LoginThrottle(Now now) : now_(std::move(now)) {}

// The user name as typed (trimmed by the caller, letter case kept), then the client address.
std::string LoginThrottle::key(std::string_view username, std::string_view ip) {
    std::string k;
    k.reserve(username.size() + 1 + ip.size());
    k.append(username).append("|").append(ip);
    return k;
}

bool LoginThrottle::windowPassed(const Attempt& attempt, Clock::time_point now) {
    return now - attempt.firstFail >= kLoginWindow;
}

bool LoginThrottle::rateLimited(std::string_view username, std::string_view ip) {
    std::lock_guard lock(loginAttemptsMu_);
    auto it = loginAttempts_.find(key(username, ip));
    if (it == loginAttempts_.end()) return false;
    if (windowPassed(it->second, now_())) {
        loginAttempts_.erase(it);
        return false;
    }
    return it->second.count >= kLoginFailuresToLock;
}

void LoginThrottle::recordFailure(std::string_view username, std::string_view ip) {
    std::lock_guard lock(loginAttemptsMu_);
    auto now = now_();
    auto [it, inserted] = loginAttempts_.try_emplace(key(username, ip));
    Attempt& attempt = it->second;
    if (inserted || windowPassed(attempt, now)) {
        attempt = Attempt{1, now};
    } else {
        ++attempt.count;
    }
    if (inserted && loginAttempts_.size() >= nextSweepAt_) {
        sweepExpired(now);
        nextSweepAt_ = std::max(kLoginSweepMinSize, 2 * loginAttempts_.size());
    }
}

void LoginThrottle::clearFailures(std::string_view username, std::string_view ip) {
    std::lock_guard lock(loginAttemptsMu_);
    loginAttempts_.erase(key(username, ip));
}

std::optional<int> LoginThrottle::failureCount(std::string_view username, std::string_view ip) const {
    std::lock_guard lock(loginAttemptsMu_);
    auto it = loginAttempts_.find(key(username, ip));
    if (it == loginAttempts_.end()) return std::nullopt;
    return it->second.count;
}

std::size_t LoginThrottle::size() const {
    std::lock_guard lock(loginAttemptsMu_);
    return loginAttempts_.size();
}

void LoginThrottle::sweepExpired(Clock::time_point now) {
    std::erase_if(loginAttempts_, [&](const auto& entry) { return windowPassed(entry.second, now); });
}

LoginThrottle& loginThrottle() {
    static LoginThrottle table;
    return table;
}

bool loginRateLimited(std::string_view username, std::string_view ip) {
    return loginThrottle().rateLimited(username, ip);
}

void recordLoginFailure(std::string_view username, std::string_view ip) {
    loginThrottle().recordFailure(username, ip);
}

void clearLoginFailures(std::string_view username, std::string_view ip) {
    loginThrottle().clearFailures(username, ip);
}

}  // namespace vakor::auth
