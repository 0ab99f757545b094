// Routes: a method, a pattern and an ordered chain of steps (guards, then the handler). A step
// returns true to let the next one run, false when it has written the answer itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

using Step = std::function<bool(Request&, Response&)>;

struct Route {
    std::string method;
    std::string pattern;  // "/api/settings/cclayer/:id", "/static/*filepath"
    std::vector<Step> steps;
    bool usesSession = true;  // the static route skips the session layer
};

// What the router found for a request.
struct Match {
    enum class Kind { Found, NotFound, RedirectSlash } kind = Kind::NotFound;
    const Route* route = nullptr;
    std::map<std::string, std::string> pathParams;
    std::string redirectTo;  // for RedirectSlash: the path with the trailing slash added or removed
};

class Router {
public:
    void add(Route route);
    // Unknown paths and known paths with another method are NotFound; a path that differs from
    // a route of the same method only by a trailing slash is RedirectSlash.
    Match match(const std::string& method, const std::string& path) const;
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::optional<std::map<std::string, std::string>> matchPattern(const std::string& pattern,
                                                                   const std::string& path) const;
    std::vector<Route> routes_;
};

}  // namespace vakor::web
