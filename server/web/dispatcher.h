// The chain every request passes, in order: the recovery layer, the security checks and
// headers, the router, the session layer (all routes but the static one), then the route's
// steps. Runs on a worker thread.
#pragma once

#include <string>

#include "server/web/router.h"
#include "server/web/session_cookie.h"

namespace vakor::web {

struct DispatcherSettings {
    std::string contentSecurityPolicy;
    CookieSettings cookie;
};

class Dispatcher {
public:
    Dispatcher(const Router& router, SessionCodec codec, DispatcherSettings settings);
    void operator()(Request& req, Response& res) const;

private:
    void route(Request& req, Response& res) const;
    void loadSession(Request& req) const;
    void saveSession(const Request& req, Response& res) const;
    void addSecurityHeaders(Response& res) const;

    const Router& router_;
    SessionCodec codec_;
    DispatcherSettings settings_;
};

// Whether a POST or DELETE comes from a page of another origin (its Origin header names a
// different host than the request's Host), which is refused before any handler runs.
bool isCrossOriginWrite(const Request& req);

}  // namespace vakor::web
