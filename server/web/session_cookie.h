// The signed session cookie: the session values and their issue time, signed with HMAC-SHA-256
// under the session key (signed, not encrypted). A value that fails verification, or that is
// older than 30 days, counts as no session.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vakor::web {

inline constexpr const char* kSessionCookieName = "vakorSession";
inline constexpr std::chrono::seconds kSessionCookieMaxAge{86400};
inline constexpr std::chrono::seconds kSessionMaxAge{30 * 24 * 3600};

struct CookieSettings {
    bool secure = false;  // only when VAKOR_SECURE_COOKIE is exactly "1"
};

class SessionCodec {
public:
    explicit SessionCodec(std::string key) : key_(std::move(key)) {}

    std::string encode(const std::map<std::string, std::string>& values,
                       std::chrono::system_clock::time_point issuedAt) const;
    std::optional<std::map<std::string, std::string>> decode(std::string_view cookieValue,
                                                             std::chrono::system_clock::time_point now) const;

private:
    std::string key_;
};

// The Set-Cookie header value for a session value (or its removal when value is empty).
std::string setCookieHeader(const std::string& value, const CookieSettings& settings);

// The value of one cookie from a Cookie request header.
std::optional<std::string> cookieValue(std::string_view cookieHeader, std::string_view name);

}  // namespace vakor::web
