// The chain every request passes, in order: the recovery layer, the security checks and
// headers, the router, the session layer (all routes but the static one), then the route's
// steps. Runs on a worker thread.
//
// The session layer takes a cookie's session only when its signature and age are right, its id
// was not logged out, and the session check (the account behind it is still active) passes.
// Every answer of a route with a session is marked "Cache-Control: no-store" unless its handler
// chose otherwise: such answers hold the signed-in user's data.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/web/allowed_hosts.h"
#include "server/web/router.h"
#include "server/web/session_cookie.h"
#include "server/web/session_revocations.h"

namespace vakor::web {

// Whether a verified session may be used; false drops it for this request.
using SessionCheck = std::function<bool(const Session&)>;

struct DispatcherSettings {
    std::string contentSecurityPolicy;
    CookieSettings cookie;
    AllowedHosts allowedHosts;
    // Sent as Strict-Transport-Security on every answer when the server speaks HTTPS.
    bool strictTransportSecurity = false;
    std::shared_ptr<SessionRevocations> revocations;  // none: logout only empties the cookie
    SessionCheck sessionCheck;                        // none: every verified session is used
};

inline constexpr const char* kStrictTransportSecurity = "max-age=31536000";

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
