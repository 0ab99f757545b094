/*
 * Takes one request through the host and origin checks, the route match, the session and the
 * route's steps, then adds the security headers to whatever answer came out. The session travels
 * inside the request: it is filled from the cookie, changed by the steps, and written back only if
 * a step saved it. The methods are const and keep nothing about a request in the dispatcher.
 */
#include "server/web/dispatcher.h"

#include <cstdio>
#include <exception>

#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/redirects.h"

namespace vakor::web {

// The router is held by reference and must outlive the dispatcher; codec and settings are its own.
Dispatcher::Dispatcher(const Router& router, SessionCodec codec, DispatcherSettings settings)
    : router_(router), codec_(std::move(codec)), settings_(std::move(settings)) {}

void Dispatcher::operator()(Request& req, Response& res) const {
    try {
        route(req, res);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Recovery] panic recovered: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        // A fresh Response drops headers and body set before the throw, so no half-built answer
        // goes out. The throw also skips saveSession.
        res = Response{};
        res.status = 500;
    } catch (...) {
        std::fprintf(stderr, "[Recovery] panic recovered: %s %s: unknown exception\n", req.method.c_str(), req.path.c_str());
        res = Response{};
        res.status = 500;
    }
    // Stands after the try block so that refusals, 404s and recovered 500s get the headers too.
    addSecurityHeaders(res);
}

void Dispatcher::route(Request& req, Response& res) const {
    // Comes before the origin check, which compares against this same Host header.
    if (!hostAllowed(settings_.allowedHosts, req.header("Host"))) {
        res.text(400, "unknown host");
        res.setHeader("Cache-Control", "no-store");
        return;
    }
    if ((req.method == "POST" || req.method == "DELETE") && isCrossOriginWrite(req)) {
        res.text(403, "cross-origin request refused");
        return;
    }
    Match match = router_.match(req.method, req.path);
    // The Found test must come first, because only then is match.route read.
    bool staticRoute = match.kind == Match::Kind::Found && !match.route->usesSession;
    // Set before the steps run, so a Cache-Control the handler sets later wins.
    if (!staticRoute) res.setHeader("Cache-Control", "no-store");
    if (match.kind == Match::Kind::NotFound) {
        res.text(404, "404 page not found");
        return;
    }
    // A 307 makes the client repeat the method and body, where a 301 may turn a POST into a GET.
    if (match.kind == Match::Kind::RedirectSlash) {
        // The path was decoded; it goes back into a header only encoded again.
        res.redirect(req.method == "GET" ? 301 : 307, encodePathForLocation(match.redirectTo) + rawQuery(req));
        return;
    }
    req.pathParams = std::move(match.pathParams);
    if (match.route->usesSession) loadSession(req);
    for (const auto& step : match.route->steps) {
        if (!step(req, res)) break;
    }
    // Also reached when a step returned false, so session changes made by a guard are kept.
    if (match.route->usesSession) saveSession(req, res);
}

// Every early return leaves the request with the session it came with, and the request goes on;
// whether that is enough is for the route's steps to decide.
void Dispatcher::loadSession(Request& req) const {
    auto cookies = req.header("Cookie");
    if (!cookies) return;
    auto value = cookieValue(*cookies, kSessionCookieName);
    if (!value) return;
    auto decoded = codec_.decodeSession(*value, std::chrono::system_clock::now());
    if (!decoded) return;
    if (settings_.revocations && settings_.revocations->isRevoked(decoded->id, decoded->issuedAt)) return;
    Session session;
    session.load(std::move(decoded->id), decoded->issuedAt, std::move(decoded->values));
    if (settings_.sessionCheck && !settings_.sessionCheck(session)) return;
    // Assigned last, so the steps never see a session that failed a check.
    req.session = std::move(session);
}

void Dispatcher::saveSession(const Request& req, Response& res) const {
    if (!req.session.saved()) return;
    auto now = std::chrono::system_clock::now();
    if (const auto& ended = req.session.ended(); ended && settings_.revocations) {
        // A failed save is only logged; the cookie is still replaced below and the handler's
        // answer stands.
        if (auto kept = settings_.revocations->revoke(ended->id, ended->issuedAt, now); !kept) {
            logWrite(LogLevel::Error, "SESSION_REVOKE_SAVE_ERROR | %s", kept.error().message.c_str());
        }
    }
    std::string value = req.session.destroyed() ? std::string() : codec_.encode(req.session.values(), now);
    // Appended, not set, because an answer may carry several Set-Cookie headers.
    res.headers.emplace_back("Set-Cookie", setCookieHeader(value, settings_.cookie));
}

void Dispatcher::addSecurityHeaders(Response& res) const {
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Referrer-Policy", "same-origin");
    res.setHeader("Content-Security-Policy", settings_.contentSecurityPolicy);
    if (settings_.strictTransportSecurity) res.setHeader("Strict-Transport-Security", kStrictTransportSecurity);
}

bool isCrossOriginWrite(const Request& req) {
    auto origin = req.header("Origin");
    // A request without an Origin header is not treated as cross-origin.
    if (!origin || origin->empty()) return false;
    auto host = req.header("Host").value_or("");
    // "http://host:port" -> "host:port"
    std::string_view originHost = *origin;
    auto scheme = originHost.find("://");
    if (scheme == std::string_view::npos) return true;  // "null" and other opaque origins
    originHost.remove_prefix(scheme + 3);
    return !iequals(originHost, host);
}

}  // namespace vakor::web
