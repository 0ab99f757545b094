/*
 * Turns session values into a signed cookie text and back, and builds and reads the HTTP headers
 * that carry it. Encoding writes values, issue time and id as JSON, encodes that as base64url and
 * appends a dot and the signature. Decoding goes the other way and stops at the first failed
 * check: signature, JSON shape, id length, age, then value types.
 */
#include "server/web/session_cookie.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/config/crypto.h"
#include "server/core/strings.h"

namespace vakor::web {
namespace {

// The longest session id a cookie may carry; ours are 22 characters.
constexpr std::size_t kMaxSessionIdLength = 64;

std::int64_t epochSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string newSessionId() {
    auto bytes = crypto::randomBytes(kSessionIdBytes);
    if (!bytes) throw std::runtime_error("session id: " + bytes.error().message);
    return crypto::base64UrlEncode(*bytes);
}

std::string SessionCodec::encode(const std::map<std::string, std::string>& values,
                                 std::chrono::system_clock::time_point issuedAt) const {
    // Each call draws a new id, so encoding the same values twice gives two different sessions. To
    // keep an id, use the overload that takes one.
    return encode(values, issuedAt, newSessionId());
}

std::string SessionCodec::encode(const std::map<std::string, std::string>& values,
                                 std::chrono::system_clock::time_point issuedAt, const std::string& id) const {
    nlohmann::json payload;
    payload["v"] = values;
    payload["iat"] = epochSeconds(issuedAt);
    payload["sid"] = id;
    // The signature covers the encoded text, not the JSON, so decoding can check it before parsing
    // anything. dump() throws on strings that are not UTF-8.
    std::string body = crypto::base64UrlEncode(payload.dump());
    return body + "." + crypto::base64UrlEncode(crypto::hmacSha256(key_, body));
}

std::optional<DecodedSession> SessionCodec::decodeSession(std::string_view cookieValue,
                                                          std::chrono::system_clock::time_point now) const {
    // The base64url alphabet has no dot, so the last dot separates the body from the signature.
    auto dot = cookieValue.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view body = cookieValue.substr(0, dot);
    auto signature = crypto::base64UrlDecode(cookieValue.substr(dot + 1));
    if (!signature || !crypto::constantTimeEqual(*signature, crypto::hmacSha256(key_, body))) return std::nullopt;
    auto json = crypto::base64UrlDecode(body);
    if (!json) return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // check must catch before any member is read.
    auto payload = nlohmann::json::parse(*json, nullptr, false);
    if (payload.is_discarded() || !payload.is_object() || !payload.contains("iat") || !payload["iat"].is_number_integer() ||
        !payload.contains("v") || !payload["v"].is_object() || !payload.contains("sid") || !payload["sid"].is_string()) {
        return std::nullopt;
    }
    DecodedSession session;
    session.id = payload["sid"].get<std::string>();
    if (session.id.empty() || session.id.size() > kMaxSessionIdLength) return std::nullopt;
    session.issuedAt = payload["iat"].get<std::int64_t>();
    // Both bounds are inclusive. With current = 1000000, issue times from 913600 (86400 seconds
    // old) to 1000300 (300 seconds ahead) pass.
    std::int64_t current = epochSeconds(now);
    // Compared without subtracting the issue time, which a signed value may carry at either end
    // of its range.
    if (session.issuedAt > current + kSessionClockSkew.count() || session.issuedAt < current - kSessionMaxAge.count()) {
        return std::nullopt;
    }
    for (const auto& [key, value] : payload["v"].items()) {
        // One value that is not a string refuses the whole cookie instead of being left out.
        if (!value.is_string()) return std::nullopt;
        session.values[key] = value.get<std::string>();
    }
    return session;
}

std::optional<std::map<std::string, std::string>> SessionCodec::decode(std::string_view cookieValue,
                                                                       std::chrono::system_clock::time_point now) const {
    auto session = decodeSession(cookieValue, now);
    if (!session) return std::nullopt;
    return std::move(session->values);
}

std::string setCookieHeader(const std::string& value, const CookieSettings& settings) {
    std::string header = std::string(kSessionCookieName) + "=" + value + "; Path=/; Max-Age=";
    // An empty value means removal: Max-Age=0 makes the browser drop the cookie. Path stays the
    // same in both cases because browsers identify a cookie by its path as well as its name.
    header += value.empty() ? "0" : std::to_string(kSessionCookieMaxAge.count());
    header += "; HttpOnly; SameSite=Lax";
    if (settings.secure) header += "; Secure";
    return header;
}

std::optional<std::string> cookieValue(std::string_view cookieHeader, std::string_view name) {
    for (const auto& part : split(cookieHeader, ';')) {
        // The first cookie with the whole name wins. The pair splits at its first '=', so " b =
        // x=y " is read as name "b" and value "x=y"; a part without '=' is skipped.
        auto pair = trim(part);
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        if (trim(pair.substr(0, eq)) == name) return std::string(trim(pair.substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace vakor::web
