// Session cookies replayed by curl against the real server, as someone holding a copied cookie
// would: the server's own lifetime, the clock-skew allowance, forged and mixed signatures, the
// two session keys, logout (also across a restart) and accounts that were deactivated or removed
// after the sign-in.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/database.h"
#include "server/testing/shared_server.h"
#include "server/web/session_cookie.h"

namespace vakor::auth {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::seconds;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::TestServer;
using Clock = std::chrono::system_clock;

const std::string kEnvironmentSecret = "the-environment-secret-of-this-test";
const std::string kKeyFileSecret = "the-key-file-secret-of-this-test-which-is-long-enough";
// A guarded API route: 200 with a session, 401 without one.
const std::string kGuardedRoute = "/api/latest";
// How long the server honours a session (the cookie's own Max-Age), and how far in the future a
// cookie's issue time may lie when the clocks of two runs differ.
constexpr seconds kLifetime{86400};
constexpr seconds kClockSkew{300};

// What curl answers for a guarded route when it sends exactly this session cookie: the status,
// or 0 when curl itself failed.
int curlStatusWithCookie(int port, const std::string& cookie) {
    // The cookie is base64url text and a dot, so it needs no quoting beyond the single quotes.
    std::string command = "curl -s -o /dev/null -w '%{http_code}' --max-time 20 -H 'Cookie: " +
                          std::string(web::kSessionCookieName) + "=" + cookie + "' 'http://127.0.0.1:" +
                          std::to_string(port) + kGuardedRoute + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    char text[16] = {};
    std::size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    int status = ::pclose(pipe);
    if (got == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return std::atoi(text);
}

struct Account {
    std::string id;
    std::string vfId;
    std::string nickname;
};

std::map<std::string, std::string> sessionOf(const Account& account) {
    return {{"user_id", account.id}, {"user_vf_id", account.vfId}, {"user_nickname", account.nickname}};
}

// Signs in through the API and gives the account as the answer names it, and the cookie.
Account signIn(HttpClient& http, const std::string& user, const std::string& password) {
    auto answer = http.signIn(user, password);
    EXPECT_EQ(answer.status, 200) << answer.body << answer.error;
    auto body = answer.json();
    if (!body.is_object() || !body.contains("user")) return {};
    return {std::to_string(body["user"].value("id", 0)), body["user"].value("vf_id", ""),
            body["user"].value("nickname", "")};
}

// The demo's database, opened beside the running server, for changes made behind its back.
Result<std::shared_ptr<db::Database>> openDemoDatabase(const std::string& dir) {
    db::ConnectionSettings settings;
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    return db::Database::open(settings);
}

Status writeKeyFile(const std::string& dir) {
    std::ofstream(fs::path(dir) / "Config" / "session_secret.key", std::ios::binary) << kKeyFileSecret;
    return {};
}

class SessionReplay : public vakor::testing::SharedServerTest<SessionReplay> {
public:
    static vakor::testing::ServerOptions serverOptions() {
        return {.env = {{"VAKOR_SESSION_SECRET", kEnvironmentSecret}}, .prepare = writeKeyFile};
    }

protected:
    int replay(const std::string& cookie) const { return curlStatusWithCookie(server_->port(), cookie); }
};

struct CookieCase {
    const char* name;
    int status;
    std::function<std::string(const Account& admin)> cookie;
};

std::string signedWith(const std::string& key, const std::map<std::string, std::string>& values,
                       Clock::duration issuedFromNow) {
    return web::SessionCodec(key).encode(values, Clock::now() + issuedFromNow);
}

std::string bodyOf(const std::string& cookie) { return cookie.substr(0, cookie.rfind('.')); }
std::string signatureOf(const std::string& cookie) { return cookie.substr(cookie.rfind('.')); }

const std::vector<CookieCase> kCookieCases = {
    {"freshWithTheEnvironmentSecret", 200,
     [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), seconds(0)); }},
    {"justInsideTheLifetime", 200,
     [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), -(kLifetime - seconds(60))); }},
    {"justPastTheLifetime", 401,
     [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), -(kLifetime + seconds(60))); }},
    {"aWeekOld", 401, [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), -hours(24 * 7)); }},
    {"justInsideTheClockSkew", 200,
     [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), kClockSkew - seconds(30)); }},
    {"justOutsideTheClockSkew", 401,
     [](const Account& a) { return signedWith(kEnvironmentSecret, sessionOf(a), kClockSkew + seconds(30)); }},
    {"signedWithTheKeyFileWhileTheEnvironmentSecretIsSet", 401,
     [](const Account& a) { return signedWith(kKeyFileSecret, sessionOf(a), seconds(0)); }},
    {"bodyOfOneCookieWithTheSignatureOfAnother", 401,
     [](const Account& a) {
         Account other = a;
         other.id = "999";
         std::string forged = signedWith(kEnvironmentSecret, sessionOf(other), seconds(0));
         std::string genuine = signedWith(kEnvironmentSecret, sessionOf(a), seconds(0));
         return bodyOf(forged) + signatureOf(genuine);
     }},
    {"aRemovedAccount", 401,
     [](const Account& a) {
         Account gone = a;
         gone.id = "987654";
         return signedWith(kEnvironmentSecret, sessionOf(gone), seconds(0));
     }},
    {"anotherAccountsNickname", 401,
     [](const Account& a) {
         Account renamed = a;
         renamed.nickname = "operator";
         return signedWith(kEnvironmentSecret, sessionOf(renamed), seconds(0));
     }},
    {"noSessionValues", 401, [](const Account&) { return signedWith(kEnvironmentSecret, {}, seconds(0)); }},
    {"notACookieOfOurs", 401, [](const Account&) { return std::string("eyJ2Ijp7fX0.c2lnbmF0dXJl"); }},
};

TEST_F(SessionReplay, EachCookieIsASessionOnlyWhileTheServerWouldHaveIssuedIt) {
    HttpClient http = server_->client();
    Account admin = signIn(http, "admin", "admin");
    ASSERT_FALSE(admin.vfId.empty());
    for (const CookieCase& c : kCookieCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replay(c.cookie(admin)), c.status);
    }
}

TEST_F(SessionReplay, ALoggedOutCookieStaysRefusedAlsoAfterARestart) {
    HttpClient loggedOut = server_->client();
    signIn(loggedOut, "operator", "operator");
    std::string ended = loggedOut.cookie(web::kSessionCookieName).value_or("");
    HttpClient kept = server_->client();
    signIn(kept, "operator", "operator");
    std::string stillValid = kept.cookie(web::kSessionCookieName).value_or("");
    ASSERT_EQ(replay(ended), 200);

    ASSERT_EQ(loggedOut.request("POST", "/api/logout").status, 200);
    EXPECT_EQ(replay(ended), 401) << "the copied cookie outlived its logout";
    EXPECT_EQ(replay(stillValid), 200) << "another sign-in of the same account ended too";

    Status restarted = server_->restart();
    ASSERT_TRUE(restarted) << restarted.error().message;
    EXPECT_EQ(replay(ended), 401) << "the restart revived a logged-out session";
    EXPECT_EQ(replay(stillValid), 200);
}

TEST_F(SessionReplay, ADeactivatedOrRemovedAccountLosesItsSessions) {
    auto database = openDemoDatabase(server_->dir());
    ASSERT_TRUE(database) << database.error().message;
    db::Database& db = **database;
    // Two accounts of this test's own with the operator's password, signed in before they change.
    struct NewAccount {
        const char* name;
        std::int64_t idOffset;
        const char* vfId;
    };
    for (const NewAccount& account : {NewAccount{"leaver", 1000, "f0000000-0000-4000-8000-000000000001"},
                                      NewAccount{"removed", 2000, "f0000000-0000-4000-8000-000000000002"}}) {
        auto added = db.exec(
            "INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) "
            "SELECT Id + @p2, @p1, @p3, Password, 0 FROM [User] WHERE NickName = 'operator'",
            {std::string(account.name), account.idOffset, std::string(account.vfId)});
        ASSERT_TRUE(added) << added.error().message;
    }
    HttpClient leaver = server_->client();
    HttpClient removed = server_->client();
    signIn(leaver, "leaver", "operator");
    signIn(removed, "removed", "operator");
    std::string leaverCookie = leaver.cookie(web::kSessionCookieName).value_or("");
    std::string removedCookie = removed.cookie(web::kSessionCookieName).value_or("");

    ASSERT_TRUE(db.exec("UPDATE [User] SET noActive = 1 WHERE NickName = 'leaver'", {}));
    ASSERT_TRUE(db.exec("DELETE FROM [User] WHERE NickName = 'removed'", {}));
    EXPECT_EQ(replay(leaverCookie), 401);
    EXPECT_EQ(replay(removedCookie), 401);
    auto page = leaver.get("/dashboard");
    EXPECT_EQ(page.status, 302) << "a page asked with the old cookie";
    EXPECT_EQ(page.header("Location"), "/login");
    EXPECT_EQ(leaver.get("/login").status, 200) << "the login page must not send the old session on";
}

}  // namespace
}  // namespace vakor::auth
