// libFuzzer target: the body of POST /api/login, reached the way a request reaches it: the
// handler itself over a small SQLite database built once from the schema, with two active
// accounts and an inactive one. Whatever the body, the answer is 400 or 401, or a 200 that signs
// in the account it names; and it is 200 exactly when the body names an active account (as the
// account table compares names) with that account's password (as its hash compares passwords).
// The password goes through the Unicode upper-casing of the hash, so any bytes reach it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/accounts.h"
#include "auth/auth_handlers.h"
#include "auth/login_throttle.h"
#include "auth/password_hash.h"
#include "server/app_context.h"
#include "server/core/strings.h"
#include "server/db/testing/test_database.h"

namespace {

constexpr const char* kPeer = "127.0.0.1";

struct Account {
    int id;
    const char* nickname;
    const char* password;
    bool active;
};

constexpr Account kAccounts[] = {{1, "admin", "admin", true}, {2, "کاربر", "رمز", true}, {3, "former", "former", false}};

std::string saltOf(const Account& account) { return "salt-" + std::to_string(account.id); }

vakor::AppContext& app() {
    static vakor::db::testing::TestDatabase database;
    static vakor::AppContext context = [] {
        for (const Account& account : kAccounts) {
            auto inserted = database.db().exec(
                "INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) VALUES (@p1, @p2, @p3, @p4, @p5)",
                {std::int64_t{account.id}, std::string(account.nickname),
                 "00000000-0000-4000-8000-00000000000" + std::to_string(account.id),
                 vakor::auth::computeHash(account.password, saltOf(account)), std::int64_t{account.active ? 0 : 1}});
            if (!inserted.ok()) std::abort();
        }
        vakor::AppContext built;
        built.db = database.handle();
        return built;
    }();
    return context;
}

// Every input starts with no failures counted, so an input answers alike however often it runs;
// the lock-out itself has its own tests.
void forgetFailures(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("username") || !json["username"].is_string()) return;
    std::string name = vakor::trimCopy(json["username"].get<std::string>());
    auto account = vakor::auth::findLoginAccount(*app().db, name);
    std::optional<std::int64_t> id;
    if (account && *account) id = (*account)->ID;
    vakor::auth::clearLoginFailures(vakor::auth::throttleSubject(id, name), kPeer, id);
}

// A text member as the login reads it: absent or null is empty; another type is no text.
std::optional<std::string> textOrEmpty(const nlohmann::json& body, const char* key) {
    if (!body.contains(key) || body[key].is_null()) return std::string();
    if (!body[key].is_string()) return std::nullopt;
    return body[key].get<std::string>();
}

bool sameLettersIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return vakor::asciiLower(a) == vakor::asciiLower(b);
}

// The active account whose name and password the body holds, worked out apart from the login.
std::optional<int> namedAccount(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto username = textOrEmpty(json, "username");
    auto password = textOrEmpty(json, "password");
    if (!username || !password) return std::nullopt;
    std::string name = vakor::trimCopy(*username);
    for (const Account& account : kAccounts) {
        if (!account.active || !sameLettersIgnoringAsciiCase(name, account.nickname)) continue;
        if (vakor::auth::computeHash(*password, saltOf(account)) == vakor::auth::computeHash(account.password, saltOf(account))) {
            return account.id;
        }
    }
    return std::nullopt;
}

bool wellFormed(const vakor::web::Request& req, const vakor::web::Response& res) {
    auto answer = nlohmann::json::parse(res.body, nullptr, false);
    if (!answer.is_object()) return false;
    auto account = namedAccount(req.body);
    if (res.status == 400 || res.status == 401) return !account && answer.contains("error") && !req.session.saved();
    if (res.status != 200 || !account) return false;
    return answer["ok"] == true && req.session.saved() && req.session.get("user_id") == std::to_string(*account) &&
           answer["user"]["id"] == *account;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vakor::web::Request req;
    req.method = "POST";
    req.path = req.target = "/api/login";
    req.peerAddress = kPeer;
    req.body.assign(reinterpret_cast<const char*>(data), size);
    vakor::web::Response res;
    vakor::auth::apiLogin(app(), req, res);
    forgetFailures(req.body);
    if (!wellFormed(req, res)) std::abort();
    return 0;
}
