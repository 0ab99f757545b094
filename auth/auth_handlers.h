// Login API, user list, logout, and the guards in front of every signed-in route.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/handler.h"

namespace vakor::auth {

// The longest user name a login accepts, in bytes of its trimmed UTF-8 text.
inline constexpr std::size_t kMaxUsernameBytes = 256;

void apiLogin(const AppContext& app, web::Request& req, web::Response& res);
void apiUsers(const AppContext& app, web::Request& req, web::Response& res);
void apiLogout(const AppContext& app, web::Request& req, web::Response& res);

bool requireLogin(const AppContext& app, web::Request& req, web::Response& res);
bool requireAdmin(const AppContext& app, web::Request& req, web::Response& res);

bool isAdmin(const AppContext& app, const web::Request& req);
// Whether the nickname is on the administrator list (everyone is when the list is empty).
bool isAdmin(const AppContext& app, std::string_view nickname);
// The signed-in user's nickname for log lines and pages.
std::string sessionNick(const web::Request& req);

// Loads the administrator list and warns in the log when it is empty, since every signed-in
// user is then an administrator. Called once at start-up.
void warnIfNoAdministrators(const AppContext& app);

}  // namespace vakor::auth
