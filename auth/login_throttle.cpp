#include "auth/login_throttle.h"

#include <algorithm>
#include <utility>

#include "server/config/crypto.h"
#include "server/core/strings.h"

namespace vakor::auth {
namespace {

// The account table is keyed by the account alone.
constexpr std::string_view kAnyAddress = "*";
// Bytes of the digest that names a name without an account.
constexpr std::size_t kNameDigestBytes = 16;
constexpr std::chrono::seconds kFullTableSweepInterval{1};

bool namesNoAccount(std::string_view subject) { return !subject.empty() && subject[0] == '?'; }

// Names without an account have a table of their own, so a flood of them cannot crowd the
// accounts' pairs out of theirs.
LoginThrottle& pairTableFor(std::string_view subject) {
    return namesNoAccount(subject) ? unknownNameThrottle() : loginThrottle();
}

}  // namespace

LoginThrottle::LoginThrottle(Now now, ThrottleLimits limits) : now_(std::move(now)), limits_(limits) {}

// What the name signs in to (see throttleSubject), then the client address.
std::string LoginThrottle::key(std::string_view username, std::string_view ip) {
    std::string k;
    k.reserve(username.size() + 1 + ip.size());
    k.append(username).append("|").append(ip);
    return k;
}

bool LoginThrottle::windowPassed(const Attempt& attempt, Clock::time_point now) const {
    return now - attempt.firstFail >= limits_.window;
}

bool LoginThrottle::rateLimited(std::string_view username, std::string_view ip) {
    std::lock_guard lock(loginAttemptsMu_);
    auto it = loginAttempts_.find(key(username, ip));
    if (it == loginAttempts_.end()) return false;
    if (windowPassed(it->second, now_())) {
        loginAttempts_.erase(it);
        return false;
    }
    return it->second.count >= limits_.failuresToLock;
}

bool LoginThrottle::recordFailure(std::string_view username, std::string_view ip) {
    std::lock_guard lock(loginAttemptsMu_);
    auto now = now_();
    std::string k = key(username, ip);
    auto found = loginAttempts_.find(k);
    if (found == loginAttempts_.end()) {
        if (loginAttempts_.size() >= nextSweepAt_) {
            sweepExpired(now);
            nextSweepAt_ = std::max(kLoginSweepMinSize, 2 * loginAttempts_.size());
        } else if (loginAttempts_.size() >= limits_.maxEntries && now - lastFullSweep_ >= kFullTableSweepInterval) {
            // A full table is swept at most this often, so a flood costs no sweep per request.
            sweepExpired(now);
            lastFullSweep_ = now;
        }
        // Full of running windows: this key goes uncounted rather than cut another's short.
        if (loginAttempts_.size() >= limits_.maxEntries) return false;
        found = loginAttempts_.emplace(std::move(k), Attempt{0, now}).first;
    }
    Attempt& attempt = found->second;
    if (attempt.count == 0 || windowPassed(attempt, now)) {
        attempt = Attempt{1, now};
    } else {
        ++attempt.count;
    }
    return attempt.count == limits_.failuresToLock;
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

LoginThrottle& unknownNameThrottle() {
    static LoginThrottle table;
    return table;
}

LoginThrottle& accountThrottle() {
    static LoginThrottle table(LoginThrottle::Clock::now, kAccountLimits);
    return table;
}

std::string throttleSubject(std::optional<std::int64_t> accountId, std::string_view typedName) {
    if (accountId) return "#" + std::to_string(*accountId);
    std::string digest = crypto::sha256(asciiLower(trim(typedName))).substr(0, kNameDigestBytes);
    return "?" + crypto::base64UrlEncode(digest);
}

bool loginRateLimited(std::string_view subject, std::string_view ip) {
    return pairTableFor(subject).rateLimited(subject, ip);
}

bool recordLoginFailure(std::string_view subject, std::string_view ip, std::optional<std::int64_t> accountId) {
    pairTableFor(subject).recordFailure(subject, ip);
    if (!accountId) return false;
    return accountThrottle().recordFailure(throttleSubject(accountId, ""), kAnyAddress);
}

void clearLoginFailures(std::string_view subject, std::string_view ip, std::optional<std::int64_t> accountId) {
    pairTableFor(subject).clearFailures(subject, ip);
    // A success ends the run of failures against the account too (the limit is on consecutive
    // failures); while the account is locked no login reaches the password check.
    if (accountId) accountThrottle().clearFailures(throttleSubject(accountId, ""), kAnyAddress);
}

bool accountRateLimited(std::int64_t accountId) {
    return accountThrottle().rateLimited(throttleSubject(accountId, ""), kAnyAddress);
}

}  // namespace vakor::auth
