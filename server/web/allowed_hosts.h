// The host names this server answers to. With a list (VAKOR_ALLOWED_HOSTS, comma-separated),
// a request whose Host names anything else is refused before any handler runs: a page of
// another name that an attacker's DNS points at this server (DNS rebinding) would otherwise be
// the server's own origin to the browser and pass the Origin check. An empty list allows any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vakor::web {

inline constexpr const char* kAllowedHostsEnv = "VAKOR_ALLOWED_HOSTS";

struct AllowedHosts {
    std::vector<std::string> names;  // lower case; "[::1]" for an IPv6 address
    bool allowsAny() const { return names.empty(); }
};

// Items trimmed and lower-cased; empty items dropped.
AllowedHosts parseAllowedHosts(std::string_view list);

// The host of a Host header value without its port, lower-cased: "Name:5000" gives "name",
// "[::1]:5000" gives "[::1]". Nullopt when it is not a host name or address with an optional
// decimal port.
std::optional<std::string> hostOfHeader(std::string_view hostHeader);

// Whether a request with this Host header (nullopt: none) may be served.
bool hostAllowed(const AllowedHosts& allowed, const std::optional<std::string>& hostHeader);

}  // namespace vakor::web
