// POST /api/login, GET /api/users and POST /api/logout.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/accounts.h"
#include "auth/auth_handlers.h"
#include "auth/login_throttle.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"

namespace vakor::auth {
namespace {

constexpr const char* kUsernameRequired = "نام کاربری الزامی است";
constexpr const char* kTooManyAttempts = "تعداد تلاشها بیش از حد است، لطفاً چند دقیقه دیگر تلاش کنید";
constexpr const char* kBadCredentials = "نام کاربری یا رمز عبور اشتباه است";
constexpr const char* kUsernameTooLong = "نام کاربری بیش از حد طولانی است";

struct LoginRequest {
    std::string username;
    std::string password;
};

// The body is read as JSON whatever its content type; other fields are ignored. A field that is
// absent or null reads as empty; one of another type makes the request malformed.
std::optional<LoginRequest> parseLoginRequest(const web::Request& req) {
    auto json = web::readJsonObject(req, web::NullBody::Refused);
    if (!json) return std::nullopt;
    auto username = web::textMember(*json, "username").valueOr("");
    auto password = web::textMember(*json, "password").valueOr("");
    if (!username || !password) return std::nullopt;
    return LoginRequest{std::move(*username), std::move(*password)};
}

}  // namespace

void apiLogin(const AppContext& app, web::Request& req, web::Response& res) {
    auto login = parseLoginRequest(req);
    if (!login) return web::answerBadInput(res, kUsernameRequired);
    std::string username = trimCopy(login->username);
    if (username.empty()) return web::answerBadInput(res, kUsernameRequired);
    // No account has a name this long; refused before it is kept, looked up or logged.
    if (username.size() > kMaxUsernameBytes) return web::answerBadInput(res, kUsernameTooLong);
    // Only the connection's own peer counts; headers naming another origin are not trusted.
    const std::string& ip = req.peerAddress;

    // The throttle counts what the name signs in to, so no spelling of an account escapes it.
    auto account = findLoginAccount(*app.db, username);
    std::optional<std::int64_t> accountId;
    if (account && *account) accountId = (*account)->ID;
    const std::string subject = throttleSubject(accountId, username);

    if (loginRateLimited(subject, ip)) {
        logWrite(LogLevel::Warn, "LOGIN_RATE_LIMITED | User: %s | IP: %s", username.c_str(), ip.c_str());
        return res.jsonError(429, kTooManyAttempts);
    }
    // The account's own lock, across addresses, was logged once when it began.
    if (accountId && accountRateLimited(*accountId)) return res.jsonError(429, kTooManyAttempts);

    auto user = checkLogin(account, username, login->password);
    if (!user) {
        bool accountLocked = recordLoginFailure(subject, ip, accountId);
        logWrite(LogLevel::Warn, "LOGIN_FAILED | User: %s | IP: %s", username.c_str(), ip.c_str());
        if (accountLocked) {
            logWrite(LogLevel::Warn, "LOGIN_ACCOUNT_LOCKED | User: %s | Failures: %d | Minutes: %lld",
                     (*account)->Nickname.c_str(), kAccountFailuresToLock,
                     static_cast<long long>(kAccountWindow.count() / 60));
        }
        return res.jsonError(401, kBadCredentials);
    }

    // A fresh session with an id of its own: nothing of an earlier one survives a login.
    req.session.clear();
    req.session.set("user_id", std::to_string(user->ID));
    req.session.set("user_vf_id", user->VFID);
    req.session.set("user_nickname", user->Nickname);
    req.session.save();

    clearLoginFailures(subject, ip, accountId);
    logWrite(LogLevel::Info, "LOGIN_COMPLETE | User: %s | IP: %s", user->Nickname.c_str(), ip.c_str());
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["user"]["id"] = user->ID;
    answer["user"]["vf_id"] = user->VFID;
    answer["user"]["nickname"] = user->Nickname;
    res.json(200, answer);
}

void apiUsers(const AppContext& app, web::Request& req, web::Response& res) {
    logWrite(LogLevel::Debug, "API_USERS | IP: %s", req.peerAddress.c_str());
    auto users = getActiveUsers(*app.db);
    if (!users) return res.jsonError(500, users.error().message);
    auto list = nlohmann::ordered_json::array();
    for (const User& user : *users) list.push_back({{"nickname", user.Nickname}});
    nlohmann::ordered_json answer;
    answer["users"] = std::move(list);
    res.json(200, answer);
}

void apiLogout(const AppContext&, web::Request& req, web::Response& res) {
    std::string nickname = req.session.get("user_nickname").value_or("");
    // The session's id stays refused until its cookie would have expired, so a copy of the
    // cookie dies with the logout. The browser's cookie stays, holding an empty session with its
    // usual lifetime.
    req.session.endForGood();
    logWrite(LogLevel::Info, "LOGOUT | User: %s", nickname.c_str());
    web::answerOk(res);
}

}  // namespace vakor::auth
