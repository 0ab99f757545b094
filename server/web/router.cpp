/*
 * Finds the route for a method and path by trying the routes in the order they were added.
 * matchPattern walks pattern and path side by side and collects the parameters; match() runs it
 * first on the path as given, then on the path with its trailing slash toggled.
 */
#include "server/web/router.h"

#include "server/core/strings.h"

namespace vakor::web {

void Router::add(Route route) { routes_.push_back(std::move(route)); }

std::optional<std::map<std::string, std::string>> Router::matchPattern(const std::string& pattern,
                                                                       const std::string& path) const {
    std::map<std::string, std::string> params;
    std::size_t p = 0;  // position in pattern
    std::size_t s = 0;  // position in path
    while (p < pattern.size()) {
        char c = pattern[p];
        if (c == ':') {
            auto end = pattern.find('/', p);
            std::string name = pattern.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
            auto segmentEnd = path.find('/', s);
            std::string value = path.substr(s, segmentEnd == std::string::npos ? std::string::npos : segmentEnd - s);
            // A parameter needs at least one character: "/a/" does not match "/a/:id".
            if (value.empty()) return std::nullopt;
            params[name] = value;
            // Both positions move to the next slash or the end. For "/a/:id/b" and "/a/7/b", id is
            // "7" and the walk goes on at "/b" in both.
            p = end == std::string::npos ? pattern.size() : end;
            s = segmentEnd == std::string::npos ? path.size() : segmentEnd;
            continue;
        }
        if (c == '*') {
            // The catch-all takes the rest of the path including its leading "/".
            if (s == 0 || path[s - 1] != '/') return std::nullopt;
            params[pattern.substr(p + 1)] = path.substr(s - 1);
            return params;
        }
        if (s >= path.size() || path[s] != c) return std::nullopt;
        ++p;
        ++s;
    }
    // The pattern is used up, so a path with characters left is longer than the route.
    if (s != path.size()) return std::nullopt;
    return params;
}

Match Router::match(const std::string& method, const std::string& path) const {
    Match result;
    for (const auto& route : routes_) {
        if (route.method != method) continue;
        if (auto params = matchPattern(route.pattern, path)) {
            result.kind = Match::Kind::Found;
            // Points into routes_, so a later add() may leave it dangling; add the routes before
            // matching.
            result.route = &route;
            result.pathParams = std::move(*params);
            return result;
        }
    }
    // A route of this method that differs only by a trailing slash is answered by a redirect.
    std::string other = endsWith(path, "/") && path.size() > 1 ? path.substr(0, path.size() - 1) : path + "/";
    // A second pass, so that an exact match in a later route wins over a redirect from an earlier
    // one.
    for (const auto& route : routes_) {
        if (route.method != method) continue;
        if (matchPattern(route.pattern, other)) {
            result.kind = Match::Kind::RedirectSlash;
            result.redirectTo = other;
            return result;
        }
    }
    return result;
}

}  // namespace vakor::web
