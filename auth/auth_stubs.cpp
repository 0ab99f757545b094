// Placeholders until the login API and guards are built.
#include "auth/auth_handlers.h"

namespace vakor::auth {

// Gives the auth handlers and guards callable bodies: the three handlers pass their arguments on
// to notImplemented, and both guards return true, so a guarded route goes on to its handler
// without the session being read.
void apiLogin(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void apiUsers(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void apiLogout(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
bool requireLogin(AppContext&, web::Request&, web::Response&) { return true; }
bool requireAdmin(AppContext&, web::Request&, web::Response&) { return true; }
bool isAdmin(AppContext&, const web::Request&) { return true; }
std::string sessionNick(const web::Request& req) { return req.session.get("user_nickname").value_or(""); }
void warnIfNoAdministrators(AppContext&) {}

}  // namespace vakor::auth
