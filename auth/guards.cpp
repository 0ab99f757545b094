// The two guards of the route table and the session helpers other features use.
#include <array>
#include <string_view>

#include "auth/auth_handlers.h"
#include "server/core/strings.h"

namespace vakor::auth {
namespace {

constexpr const char* kSettingsRestricted = "دسترسی به تنظیمات محدود است";

// Paths that never need a session. The route table does not put them behind the guard; the
// list keeps the guard safe wherever it is attached.
constexpr std::array<std::string_view, 4> kOpenPaths{"/login", "/api/login", "/api/users", "/favicon.ico"};

bool isOpenPath(std::string_view path) {
    for (std::string_view open : kOpenPaths) {
        if (path == open) return true;
    }
    return startsWith(path, "/static/");
}

bool isApiPath(std::string_view path) { return startsWith(path, "/api/"); }

}  // namespace

std::string sessionNick(const web::Request& req) { return req.session.get("user_nickname").value_or(""); }

bool requireLogin(const AppContext&, web::Request& req, web::Response& res) {
    if (req.session.get("user_id")) return true;
    if (isOpenPath(req.path)) return true;
    if (req.header("Accept") == "application/json" || isApiPath(req.path)) {
        res.jsonError(401, "unauthorized");
    } else {
        res.redirect(302, "/login");
    }
    return false;
}

bool requireAdmin(const AppContext& app, web::Request& req, web::Response& res) {
    if (isAdmin(app, sessionNick(req))) return true;
    if (isApiPath(req.path)) {
        res.jsonError(403, "forbidden");
    } else {
        res.text(403, kSettingsRestricted);
    }
    return false;
}

}  // namespace vakor::auth
