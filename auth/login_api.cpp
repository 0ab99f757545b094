// POST /api/login, GET /api/users and POST /api/logout.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/accounts.h"
#include "auth/auth_handlers.h"
#include "auth/login_throttle.h"
#include "server/core/log.h"
#include "server/core/strings.h"

namespace vakor::auth {
namespace {

constexpr const char* kUsernameRequired = "نام کاربری الزامی است";
constexpr const char* kTooManyAttempts = "تعداد تلاشها بیش از حد است، لطفاً چند دقیقه دیگر تلاش کنید";
constexpr const char* kBadCredentials = "نام کاربری یا رمز عبور اشتباه است";

struct LoginRequest {
    std::string username;
    std::string password;
};

// Reads a text field that may be absent or null (both give ""); any other type is malformed.
bool readTextField(const nlohmann::json& body, const char* name, std::string& out) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// The body is read as JSON whatever its content type; other fields are ignored.
std::optional<LoginRequest> parseLoginRequest(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    LoginRequest login;
    if (!readTextField(json, "username", login.username)) return std::nullopt;
    if (!readTextField(json, "password", login.password)) return std::nullopt;
    return login;
}

}  // namespace

void apiLogin(AppContext& app, web::Request& req, web::Response& res) {
    auto login = parseLoginRequest(req.body);
    if (!login) return res.jsonError(400, kUsernameRequired);
    std::string username = trimCopy(login->username);
    if (username.empty()) return res.jsonError(400, kUsernameRequired);
    // Only the connection's own peer counts; headers naming another origin are not trusted.
    const std::string& ip = req.peerAddress;
    const std::string shownName = escapeControl(username);

    if (loginRateLimited(username, ip)) {
        logWrite(LogLevel::Warn, "LOGIN_RATE_LIMITED | User: %s | IP: %s", shownName.c_str(), ip.c_str());
        return res.jsonError(429, kTooManyAttempts);
    }

    auto user = validateLogin(*app.db, username, login->password);
    if (!user) {
        recordLoginFailure(username, ip);
        logWrite(LogLevel::Warn, "LOGIN_FAILED | User: %s | IP: %s", shownName.c_str(), ip.c_str());
        return res.jsonError(401, kBadCredentials);
    }

    // A fresh session: nothing of an earlier one survives a login.
    req.session.clear();
    req.session.set("user_id", std::to_string(user->ID));
    req.session.set("user_vf_id", user->VFID);
    req.session.set("user_nickname", user->Nickname);
    req.session.save();

    clearLoginFailures(username, ip);
    logWrite(LogLevel::Info, "LOGIN_COMPLETE | User: %s | IP: %s", user->Nickname.c_str(), ip.c_str());
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["user"]["id"] = user->ID;
    answer["user"]["vf_id"] = user->VFID;
    answer["user"]["nickname"] = user->Nickname;
    res.json(200, answer);
}

void apiUsers(AppContext& app, web::Request& req, web::Response& res) {
    logWrite(LogLevel::Debug, "API_USERS | IP: %s", req.peerAddress.c_str());
    auto users = getActiveUsers(*app.db);
    if (!users) return res.jsonError(500, users.error().message);
    auto list = nlohmann::ordered_json::array();
    for (const User& user : *users) list.push_back({{"nickname", user.Nickname}});
    nlohmann::ordered_json answer;
    answer["users"] = std::move(list);
    res.json(200, answer);
}

void apiLogout(AppContext&, web::Request& req, web::Response& res) {
    std::string nickname = req.session.get("user_nickname").value_or("");
    // The cookie stays, holding an empty session with its usual lifetime.
    req.session.clear();
    req.session.save();
    logWrite(LogLevel::Info, "LOGOUT | User: %s", nickname.c_str());
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    res.json(200, answer);
}

}  // namespace vakor::auth
