// The signed session cookie: a random session id, the session values and their issue time,
// signed with HMAC-SHA-256 under the session key (signed, not encrypted). A value that fails
// verification, that holds no session id, or that is older than the cookie's own 24-hour
// lifetime counts as no session: the server does not rely on the browser to forget it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vakor::web {

inline constexpr const char* kSessionCookieName = "vakorSession";
inline constexpr std::chrono::seconds kSessionCookieMaxAge{86400};
// The server honours a session exactly as long as the browser keeps its cookie.
inline constexpr std::chrono::seconds kSessionMaxAge = kSessionCookieMaxAge;
// A cookie stamped a little in the future (the clock stepped between two runs) is still accepted.
inline constexpr std::chrono::seconds kSessionClockSkew{300};
// Random bytes of a session id, drawn from the system's cryptographic source.
inline constexpr std::size_t kSessionIdBytes = 16;

struct CookieSettings {
    bool secure = false;  // when VAKOR_SECURE_COOKIE is exactly "1", and always over HTTPS
};

// A verified cookie: the session's id, its issue time (seconds since the epoch) and its values.
struct DecodedSession {
    std::string id;
    std::int64_t issuedAt = 0;
    std::map<std::string, std::string> values;
};

class SessionCodec {
public:
    explicit SessionCodec(std::string key) : key_(std::move(key)) {}

    // A cookie value for the values under a new random session id. Throws std::runtime_error
    // when the random source fails: no session is issued with an id that is not random.
    std::string encode(const std::map<std::string, std::string>& values,
                       std::chrono::system_clock::time_point issuedAt) const;
    std::string encode(const std::map<std::string, std::string>& values,
                       std::chrono::system_clock::time_point issuedAt, const std::string& id) const;

    std::optional<DecodedSession> decodeSession(std::string_view cookieValue,
                                                std::chrono::system_clock::time_point now) const;
    // The values of decodeSession.
    std::optional<std::map<std::string, std::string>> decode(std::string_view cookieValue,
                                                             std::chrono::system_clock::time_point now) const;

private:
    std::string key_;
};

// A new session id: kSessionIdBytes from the cryptographic random source as base64url text.
// Throws std::runtime_error when the source fails.
std::string newSessionId();

// The Set-Cookie header value for a session value (or its removal when value is empty).
std::string setCookieHeader(const std::string& value, const CookieSettings& settings);

// The value of one cookie from a Cookie request header.
std::optional<std::string> cookieValue(std::string_view cookieHeader, std::string_view name);

}  // namespace vakor::web
