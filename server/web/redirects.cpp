/*
 * Builds redirect targets from request data and writes the answer that moves a plain HTTP client
 * to HTTPS. answerHttpsRedirect checks the host against the allowed list first, then lets
 * httpsLocation rebuild the address, and either step can end in a 400.
 */
#include "server/web/redirects.h"

#include "server/web/allowed_hosts.h"

namespace vakor::web {
namespace {

constexpr std::string_view kKeptPunctuation = "-._~/:@!$&'()*+,;=";

bool keptAsIs(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kKeptPunctuation.find(c) != std::string_view::npos;
}

}  // namespace

std::string encodePathForLocation(std::string_view decodedPath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(decodedPath.size());
    for (char c : decodedPath) {
        if (keptAsIs(c)) {
            out += c;
        } else {
            // A char may be signed, and shifting a negative one would index outside kHex. Byte
            // 0xD8 gives digits 13 and 8, so "%D8".
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    // "//host" would read as another site's address; the first slash stands alone.
    if (out.size() > 1 && out[0] == '/' && out[1] == '/') out.replace(1, 1, "%2F");
    return out;
}

std::string rawQuery(const Request& req) {
    auto question = req.target.find('?');
    return question == std::string::npos ? std::string() : req.target.substr(question);
}

std::optional<std::string> httpsLocation(const Request& req, std::uint16_t httpsPort) {
    auto hostHeader = req.header("Host");
    if (!hostHeader) return std::nullopt;
    auto host = hostOfHeader(*hostHeader);
    if (!host || req.target.empty() || req.target[0] != '/') return std::nullopt;
    // The host comes without the port of the Host header, which belongs to the plain HTTP side;
    // httpsPort takes its place.
    std::string location = "https://" + *host;
    if (httpsPort != 443) location += ":" + std::to_string(httpsPort);
    return location + req.target;
}

void answerHttpsRedirect(const Request& req, Response& res, std::uint16_t httpsPort, const AllowedHosts& allowed) {
    // An empty allowed list lets even a missing Host through, so httpsLocation's own nullopt still
    // has to be handled.
    auto location = hostAllowed(allowed, req.header("Host")) ? httpsLocation(req, httpsPort) : std::nullopt;
    if (!location) {
        res.text(400, "unknown host");
    } else {
        res.redirect(req.method == "GET" || req.method == "HEAD" ? 301 : 308, *location);
    }
    // Set for both outcomes: a 301 may otherwise be cached by default and outlive a change of port
    // or host list.
    res.setHeader("Cache-Control", "no-store");
}

}  // namespace vakor::web
