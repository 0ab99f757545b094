// A plain HTTP/1.1 client over a POSIX socket for integration tests: method, target, headers,
// body, and a cookie jar. One connection per request; no keep-alive, no TLS.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vakor::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::seconds kIoTimeout{30};

struct HttpResponse {
    int status = 0;     // 0 when no answer came; `error` says why
    std::string error;  // transport or parse failure, empty on success
    Headers headers;    // in the order received
    std::string body;   // de-chunked

    // First value of a header by case-insensitive name.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
};

// Every byte a server sent on one connection until it closed it.
struct RawExchange {
    std::string received;
    std::string error;  // a connection that could not be made or a read that failed; empty otherwise
};

// One client with its own cookie jar; each request uses a new connection ("Connection: close").
class HttpClient {
public:
    HttpClient(std::string host, int port) : host_(std::move(host)), port_(port) {}

    HttpResponse request(const std::string& method, const std::string& target, const std::string& body = "",
                         const Headers& headers = {});
    HttpResponse get(const std::string& target, const Headers& headers = {}) {
        return request("GET", target, "", headers);
    }
    HttpResponse postJson(const std::string& target, const std::string& body) {
        return request("POST", target, body, {{"Content-Type", "application/json"}});
    }
    // Posts the login form's JSON as the browser does; on success the session cookie is in the jar.
    HttpResponse signIn(const std::string& user, const std::string& password) {
        return postJson("/api/login", nlohmann::json{{"username", user}, {"password", password}}.dump());
    }
    // Sends the bytes as they are (for malformed requests) and reads one answer. The cookie jar
    // is neither sent nor updated.
    HttpResponse sendRaw(const std::string& bytes);
    // Sends the bytes as they are (several requests, say) on one connection and keeps every byte
    // the server sends until it closes the connection: for tests of how answers follow each
    // other. The cookie jar is neither sent nor updated.
    RawExchange sendRawUntilClosed(const std::string& bytes);

    // Cookie jar: filled from Set-Cookie (a Max-Age of 0 or less removes the cookie) and sent
    // with every request.
    std::optional<std::string> cookie(const std::string& name) const;
    void setCookie(const std::string& name, std::string value) { cookies_[name] = std::move(value); }
    void clearCookies() { cookies_.clear(); }

    // Sends from this local address (any of 127.0.0.0/8 is loopback), so a test can appear as a
    // second client machine.
    void setSourceAddress(std::string address) { sourceAddress_ = std::move(address); }

private:
    // Sends one request and reads its answer; a HEAD answer has no body to read.
    HttpResponse exchange(const std::string& bytes, bool expectBody);
    void rememberCookies(const HttpResponse& response);

    std::string host_;
    int port_;
    std::map<std::string, std::string> cookies_;
    std::string sourceAddress_;
};

}  // namespace vakor::testing
