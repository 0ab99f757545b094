// libFuzzer target: the body of POST /api/login, reached the way a request reaches it: the
// handler itself over a small SQLite database built once from the schema, with an active and an
// inactive account. Whatever the body, the answer is 400, 401 or a 200 that signs in the active
// account; the password goes through the Unicode upper-casing of the hash, so any bytes reach it.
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

vakor::AppContext& app() {
    static vakor::db::testing::TestDatabase database;
    static vakor::AppContext context = [] {
        auto insert = [](int id, const char* nickname, const char* password, int noActive) {
            return database.db().exec(
                "INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) VALUES (@p1, @p2, @p3, @p4, @p5)",
                {std::int64_t{id}, std::string(nickname), "00000000-0000-4000-8000-00000000000" + std::to_string(id),
                 vakor::auth::computeHash(password, "salt-" + std::to_string(id)), std::int64_t{noActive}});
        };
        if (!insert(1, "admin", "admin", 0).ok() || !insert(2, "کاربر", "رمز", 0).ok() ||
            !insert(3, "former", "former", 1).ok()) {
            std::abort();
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

bool wellFormed(const vakor::web::Request& req, const vakor::web::Response& res) {
    auto answer = nlohmann::json::parse(res.body, nullptr, false);
    if (!answer.is_object()) return false;
    if (res.status == 400 || res.status == 401) return answer.contains("error") && !req.session.saved();
    if (res.status != 200) return false;
    auto user = req.session.get("user_id");
    return answer["ok"] == true && req.session.saved() && (user == "1" || user == "2");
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
