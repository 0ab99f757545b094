/*
 * Turns a comma-separated list into plain names and decides whether a request's Host is one of
 * them. Both sides are trimmed and lower-cased, so the last step is an exact comparison. The port
 * is cut from the request's side only: a list item written as "name:5000" would match no request.
 */
#include "server/web/allowed_hosts.h"

#include <algorithm>

#include "server/core/strings.h"

namespace vakor::web {
namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool isIpv6Char(char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.'; }

bool allDigits(std::string_view text) {
    // The empty text needs its own test, since all_of is true for an empty range and "name:" would
    // pass as having a port.
    return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

AllowedHosts parseAllowedHosts(std::string_view list) {
    AllowedHosts allowed;
    for (const auto& item : split(list, ',')) {
        std::string name = asciiLower(trim(item));
        if (!name.empty()) allowed.names.push_back(std::move(name));
    }
    return allowed;
}

std::optional<std::string> hostOfHeader(std::string_view hostHeader) {
    std::string text = asciiLower(trim(hostHeader));
    std::string host;
    std::string_view rest;
    if (startsWith(text, "[")) {
        auto close = text.find(']');
        // A position of 1 means "[]", brackets with no address between them.
        if (close == std::string::npos || close == 1) return std::nullopt;
        host = text.substr(0, close + 1);
        if (!std::all_of(host.begin() + 1, host.end() - 1, isIpv6Char)) return std::nullopt;
        rest = std::string_view(text).substr(close + 1);
    } else {
        auto colon = text.find(':');
        host = text.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isNameChar)) return std::nullopt;
        // The colon stays in rest, so the check below can tell "name" (nothing left) from "name:"
        // (a colon without digits, refused). "name:5000" leaves ":5000".
        rest = colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon);
    }
    if (!rest.empty() && (rest[0] != ':' || !allDigits(rest.substr(1)))) return std::nullopt;
    return host;
}

bool hostAllowed(const AllowedHosts& allowed, const std::optional<std::string>& hostHeader) {
    if (allowed.allowsAny()) return true;
    // Reached only with a list in force, where a request without a Host header is refused.
    if (!hostHeader) return false;
    auto host = hostOfHeader(*hostHeader);
    return host && std::find(allowed.names.begin(), allowed.names.end(), *host) != allowed.names.end();
}

}  // namespace vakor::web
