// The login API, user list and logout, against the real server over a demo installation
// (accounts admin/admin, operator/operator and the inactive former/former).
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/shared_server.h"

namespace vakor::auth {
namespace {

using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::ServerOptions;
using vakor::testing::TestServer;

// Sends login, user-list and logout requests to a running server and judges them by the answer,
// the session cookie and the log text. The LoginApi tests share one server, so failure counts and
// log lines outlive the test that caused them; tests that run up failures move to other loopback
// addresses with setSourceAddress, since the first lock belongs to an account and address
// together. The hundred-failure test and the SecureCookie cases start their own servers, one for
// its account-wide lock and the other for its environment variable.
const std::string kUsernameRequired = "نام کاربری الزامی است";
const std::string kTooManyAttempts = "تعداد تلاشها بیش از حد است، لطفاً چند دقیقه دیگر تلاش کنید";
const std::string kBadCredentials = "نام کاربری یا رمز عبور اشتباه است";
const std::string kUsernameTooLong = "نام کاربری بیش از حد طولانی است";

std::string loginBody(const std::string& username, const std::string& password) {
    return nlohmann::json{{"username", username}, {"password", password}}.dump();
}

// The fallback text makes a missing key show up in the failed comparison. An answer that is not a
// JSON object makes value() throw, which also fails the test.
std::string errorOf(const HttpResponse& response) { return response.json().value("error", "<no error key>"); }

// Returns the whole line with its attributes, or an empty string if the answer sets no session
// cookie; the refusal tests rely on the empty result.
std::string sessionCookieLine(const HttpResponse& response) {
    for (const std::string& line : response.headerValues("Set-Cookie")) {
        if (line.rfind("vakorSession=", 0) == 0) return line;
    }
    return "";
}

// The attributes of a Set-Cookie line after its name=value, as written.
std::vector<std::string> cookieAttributes(const std::string& line) {
    std::vector<std::string> attributes;
    // Starting at the first semicolon skips the name and value. "vakorSession=abc; Path=/;
    // HttpOnly" yields "Path=/" and "HttpOnly"; a line without a semicolon yields an empty list.
    std::size_t at = line.find(';');
    while (at != std::string::npos) {
        std::size_t next = line.find(';', at + 1);
        // The length next - at - 1 leaves out both semicolons. The last attribute has none after
        // it, so npos takes the rest of the line.
        std::string attribute = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        attribute.erase(0, attribute.find_first_not_of(' '));
        attributes.push_back(attribute);
        at = next;
    }
    return attributes;
}

// Compares whole attributes without regard to letter case, so "Max-Age=864000" does not pass for
// "Max-Age=86400", nor a path containing "secure" for "Secure".
bool hasAttribute(const std::string& line, const std::string& wanted) {
    for (const std::string& attribute : cookieAttributes(line)) {
        // The sizes must be compared first: this form of std::equal takes no end for the second
        // range and would read past a shorter wanted.
        if (attribute.size() == wanted.size() &&
            std::equal(attribute.begin(), attribute.end(), wanted.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            return true;
        }
    }
    return false;
}

class LoginApi : public vakor::testing::SharedServerTest<LoginApi> {
protected:
    // Each call makes a separate client with its own cookies and source address, so two of them
    // act as two browsers on the same server.
    HttpClient client() const { return server_->client(); }
};

struct MalformedCase {
    const char* name;
    std::string body;
};

// These bodies reach the same message by two ways. Some fail in parseLoginRequest, being no JSON
// object or holding a member of the wrong type; others, such as "{}" or a name of spaces, parse
// well but leave an empty name after trimming.
const std::vector<MalformedCase> kMalformedBodies = {
    {"notJson", "username=admin&password=admin"},
    {"empty", ""},
    {"jsonNull", "null"},
    {"array", R"(["admin","admin"])"},
    {"text", R"("admin")"},
    {"emptyObject", "{}"},
    {"usernameOfSpaces", R"({"username":"   ","password":"admin"})"},
    {"usernameOfTabsAndLineBreaks", R"({"username":"\t\r\n","password":"admin"})"},
    {"usernameNotText", R"({"username":5,"password":"admin"})"},
    {"passwordNotText", R"({"username":"admin","password":["admin"]})"},
    {"onlyPassword", R"({"password":"admin"})"},
    {"truncated", R"({"username":"admin","password":"adm)"},
};

TEST_F(LoginApi, MalformedBodiesAnswerUsernameRequired) {
    HttpClient http = client();
    for (const MalformedCase& c : kMalformedBodies) {
        SCOPED_TRACE(c.name);
        auto answer = http.postJson("/api/login", c.body);
        ASSERT_EQ(answer.status, 400) << answer.error << answer.body;
        EXPECT_EQ(answer.json(), (nlohmann::json{{"error", kUsernameRequired}})) << answer.body;
        EXPECT_TRUE(sessionCookieLine(answer).empty());
    }
    // Searches the whole log of the shared server, so this test has to run before those that
    // refuse a login. GoogleTest runs a suite's tests in the order of definition unless told to
    // shuffle.
    EXPECT_EQ(server_->logText().find("LOGIN_FAILED"), std::string::npos) << "nothing is counted or logged";
}

struct RefusedCase {
    const char* name;
    std::string username;
    std::string password;
};

// The three admin rows count towards one lock, as they come from the same address. Five failures
// would fill it, and a further admin row would then answer 429 where 401 is expected.
const std::vector<RefusedCase> kRefusals = {
    {"unknownUser", "nobody", "admin"},
    {"wrongPassword", "admin", "operator"},
    {"emptyPassword", "admin", ""},
    {"passwordWithSpaceAround", "admin", " admin "},
    {"inactiveAccount", "former", "former"},
    {"quoteInName", "admin' OR '1'='1", "x"},
};

TEST_F(LoginApi, EveryRefusalAnswersTheSameMessageWhateverTheReason) {
    HttpClient http = client();
    for (const RefusedCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        auto answer = http.signIn(c.username, c.password);
        ASSERT_EQ(answer.status, 401) << answer.error << answer.body;
        // The whole object is compared, so an extra field that told an unknown name from a wrong
        // password would fail here.
        EXPECT_EQ(answer.json(), (nlohmann::json{{"error", kBadCredentials}})) << answer.body;
        EXPECT_TRUE(sessionCookieLine(answer).empty());
        EXPECT_NE(server_->logText().find("| WARN | LOGIN_FAILED | User: " + c.username + " | IP: 127.0.0.1"),
                  std::string::npos);
    }
}

TEST_F(LoginApi, ACorrectLoginAnswersTheAccountAndSetsTheSessionCookie) {
    HttpClient http = client();
    auto answer = http.signIn("admin", "admin");
    ASSERT_EQ(answer.status, 200) << answer.error << answer.body;

    // ordered_json keeps the keys as they were sent. Plain json sorts them, so id, vf_id, nickname
    // would read as id, nickname, vf_id and the order could not be checked.
    auto body = nlohmann::ordered_json::parse(answer.body);
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "user"}));
    EXPECT_EQ(body["ok"], true);
    std::vector<std::string> userKeys;
    for (const auto& item : body["user"].items()) userKeys.push_back(item.key());
    EXPECT_EQ(userKeys, (std::vector<std::string>{"id", "vf_id", "nickname"}));
    EXPECT_TRUE(body["user"]["id"].is_number_integer());
    EXPECT_TRUE(std::regex_match(body["user"]["vf_id"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << body["user"]["vf_id"];
    EXPECT_EQ(body["user"]["nickname"], "admin");

    std::string cookie = sessionCookieLine(answer);
    ASSERT_FALSE(cookie.empty()) << answer.body;
    EXPECT_TRUE(hasAttribute(cookie, "Path=/")) << cookie;
    // 86400 seconds are one day.
    EXPECT_TRUE(hasAttribute(cookie, "Max-Age=86400")) << cookie;
    EXPECT_TRUE(hasAttribute(cookie, "HttpOnly")) << cookie;
    EXPECT_TRUE(hasAttribute(cookie, "SameSite=Lax")) << cookie;
    EXPECT_FALSE(hasAttribute(cookie, "Secure")) << cookie;
    // Without a Domain attribute a browser returns the cookie only to the host that set it.
    EXPECT_EQ(cookie.find("Domain"), std::string::npos) << cookie;

    // The client sends the cookie back here, which shows that the session in it can be read again
    // and satisfies the login guard.
    auto page = http.get("/dashboard");
    EXPECT_EQ(page.status, 200) << page.error;
    EXPECT_NE(server_->logText().find("LOGIN_COMPLETE | User: admin | IP: 127.0.0.1"), std::string::npos);
}

TEST_F(LoginApi, TheBodyIsReadAsJsonWhateverItsContentType) {
    HttpClient http = client();
    auto answer = http.request("POST", "/api/login", loginBody("operator", "operator"),
                               {{"Content-Type", "text/plain"}});
    EXPECT_EQ(answer.status, 200) << answer.error << answer.body;
}

TEST_F(LoginApi, ExtraFieldsAreIgnored) {
    HttpClient http = client();
    auto answer = http.postJson("/api/login", R"({"username":"operator","password":"operator","remember":true})");
    EXPECT_EQ(answer.status, 200) << answer.error << answer.body;
}

TEST_F(LoginApi, TheTypedNameIsTrimmedAndTheStoredNicknameGoesIntoTheSession) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.6");
    // The name is trimmed to "ADMIN" and matches the account admin without regard to case. The
    // answer and the log must carry the stored spelling. No other test uses this address, so the
    // log line can only come from this login.
    auto answer = http.signIn("  ADMIN \t", "admin");
    ASSERT_EQ(answer.status, 200) << answer.error << answer.body;
    EXPECT_EQ(answer.json()["user"]["nickname"], "admin");
    EXPECT_NE(server_->logText().find("LOGIN_COMPLETE | User: admin | IP: 127.0.0.6"), std::string::npos);
}

// The password is upper-cased before it is hashed, so each spelling gives the same hash as
// "operator".
TEST_F(LoginApi, PasswordsAreCaseInsensitive) {
    HttpClient http = client();
    EXPECT_EQ(http.signIn("operator", "OPERATOR").status, 200);
    EXPECT_EQ(http.signIn("operator", "OpErAtOr").status, 200);
}

TEST_F(LoginApi, TheSixthAttemptIsRefusedEvenWithTheRightPassword) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.2");
    // The fifth failure fills the lock but is itself still answered 401, because apiLogin asks the
    // throttle before it records a failure.
    for (int i = 0; i < 5; ++i) {
        auto answer = http.signIn("Operator", "wrong-" + std::to_string(i));
        ASSERT_EQ(answer.status, 401) << "attempt " << i + 1 << ": " << answer.error << answer.body;
    }
    // The throttle is also asked before the password is checked, so the right password makes no
    // difference once the lock holds.
    auto locked = http.signIn("Operator", "operator");
    EXPECT_EQ(locked.status, 429) << locked.body;
    EXPECT_EQ(errorOf(locked), kTooManyAttempts);
    EXPECT_TRUE(sessionCookieLine(locked).empty());
    EXPECT_EQ(http.signIn("Operator", "operator").status, 429) << "the lock holds for the whole window";
    EXPECT_NE(server_->logText().find("LOGIN_RATE_LIMITED | User: Operator | IP: 127.0.0.2"), std::string::npos);

    // The lock belongs to the account the name signs in to, so no other spelling of it gets
    // through; another address is not locked.
    for (const char* spelling : {"operator", "OPERATOR", " oPeRaToR "}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(http.signIn(spelling, "operator").status, 429);
    }
    HttpClient other = client();
    other.setSourceAddress("127.0.0.3");
    EXPECT_EQ(other.signIn("Operator", "operator").status, 200);
}

// Every spelling of one account counts towards the same lock: five failures spread over five
// letter-case variants lock it as five of one spelling do.
TEST_F(LoginApi, LetterCaseVariantsOfOneAccountShareItsLock) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.7");
    // With a count for each spelling, every one of these would stand at a single failure and the
    // correct login below would succeed.
    for (const char* spelling : {"admin", "Admin", "ADMIN", "aDmIn", "AdMiN"}) {
        ASSERT_EQ(http.signIn(spelling, "wrong").status, 401) << spelling;
    }
    EXPECT_EQ(http.signIn("admin", "admin").status, 429);
}

// Names that are no account's share nothing with the accounts: a flood of them locks no one
// who has an account.
TEST_F(LoginApi, UnknownNamesDoNotLockAnAccount) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.8");
    for (int i = 0; i < 20; ++i) {
        auto answer = http.signIn("stranger-" + std::to_string(i), "x");
        // Either status will do here, as the test is about the accounts. operator then signs in
        // from the same address, so the flood must not have locked the address as a whole.
        ASSERT_TRUE(answer.status == 401 || answer.status == 429) << answer.status;
    }
    EXPECT_EQ(http.signIn("operator", "operator").status, 200);
}

struct NameSizeCase {
    const char* name;
    std::string username;
    int status;
};

// Sizes are in bytes of the trimmed name as UTF-8; "ی" and "ع" take two bytes each.
const std::vector<NameSizeCase> kNameSizes = {
    {"ascii256", std::string(256, 'n'), 401},
    {"ascii257", std::string(257, 'n'), 400},
    {"ascii257InsideSpaces", "  " + std::string(257, 'n') + "  ", 400},
    {"ascii256InsideSpaces", "  " + std::string(256, 'n') + "  ", 401},
    {"persian256Bytes", [] { std::string s; for (int i = 0; i < 128; ++i) s += "ی"; return s; }(), 401},
    {"persian258Bytes", [] { std::string s; for (int i = 0; i < 129; ++i) s += "ع"; return s; }(), 400},
    {"fourKilobytes", std::string(4096, 'n'), 400},
    {"nearlyAMegabyte", std::string(1000 * 1000, 'n'), 400},
};

// The limit applies after trimming and counts bytes: 256 letters within four spaces are 260 bytes
// as typed but 256 when trimmed, so they get as far as the password check and answer 401. 129
// two-byte letters make 258 bytes and answer 400.
TEST_F(LoginApi, NamesLongerThan256BytesAreRefusedBeforeTheyAreCountedOrLogged) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.9");
    for (const NameSizeCase& c : kNameSizes) {
        SCOPED_TRACE(c.name);
        // Measured anew for each case, since the accepted names do add a LOGIN_FAILED line.
        std::size_t logBefore = server_->logText().size();
        auto answer = http.signIn(c.username, "x");
        // Only the first 200 bytes of the body are printed, which keeps a failure message short.
        ASSERT_EQ(answer.status, c.status) << answer.error << answer.body.substr(0, 200);
        std::size_t logGrowth = server_->logText().size() - logBefore;
        if (c.status == 400) {
            EXPECT_EQ(answer.json(), (nlohmann::json{{"error", kUsernameTooLong}}));
            EXPECT_EQ(logGrowth, 0u) << "a refused name reached the log";
        } else {
            EXPECT_EQ(errorOf(answer), kBadCredentials);
        }
    }
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa". The log markers searched for here cannot overlap themselves.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// An account takes at most 100 refused logins an hour, whatever addresses they come from; the
// lock is logged once. A server of its own, since the lock outlasts the other tests.
TEST(LoginAccountLimit, OneHundredFailuresFromManyAddressesLockTheAccountEverywhere) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    constexpr int kFailuresPerAddress = 4;  // one short of the lock of a single address
    for (int i = 0; i < 100; ++i) {
        HttpClient http = (*server)->client();
        http.setSourceAddress("127.0.1." + std::to_string(10 + i / kFailuresPerAddress));
        auto answer = http.signIn(i % 2 == 0 ? "operator" : "Operator", "guess-" + std::to_string(i));
        ASSERT_EQ(answer.status, 401) << "attempt " << i + 1 << ": " << answer.body;
    }
    HttpClient fresh = (*server)->client();
    // This address has no failures of its own, so a 429 can only come from the lock on the
    // account.
    fresh.setSourceAddress("127.0.2.1");
    auto locked = fresh.signIn("operator", "operator");
    EXPECT_EQ(locked.status, 429) << locked.body;
    EXPECT_EQ(errorOf(locked), kTooManyAttempts);
    EXPECT_TRUE(sessionCookieLine(locked).empty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.signIn("OPERATOR", "operator").status, 429);

    std::string log = (*server)->logText();
    // The hundredth failure, i = 99, is typed as "Operator", yet the line must say "operator",
    // because the lock is logged with the stored nickname. The four refused attempts after it must
    // not add a second line.
    EXPECT_EQ(occurrences(log, "| WARN | LOGIN_ACCOUNT_LOCKED | User: operator"), 1u) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    // An attempt refused by the lock returns before a failure is recorded, so the four 429 answers
    // leave this count at 100.
    EXPECT_EQ(occurrences(log, "LOGIN_FAILED"), 100u);

    HttpClient admin = (*server)->client();
    admin.setSourceAddress("127.0.2.2");
    EXPECT_EQ(admin.signIn("admin", "admin").status, 200) << "another account was locked too";
}

// Forwarding headers come from the client itself: the address that counts is the connection's.
TEST_F(LoginApi, ForwardingHeadersChangeNeitherTheLockNorTheLoggedAddress) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.4");
    for (int i = 0; i < 5; ++i) {
        // Each attempt claims another origin. If the headers counted, there would be five
        // addresses with one failure each, and the correct login below would answer 200, not 429.
        const std::string forged = "10.0.0." + std::to_string(i + 1);
        auto answer = http.request("POST", "/api/login", loginBody("Operator", "wrong"),
                                   {{"Content-Type", "application/json"}, {"X-Forwarded-For", forged}, {"X-Real-IP", forged}});
        ASSERT_EQ(answer.status, 401) << "attempt " << i + 1 << ": " << answer.error << answer.body;
    }
    auto locked = http.request("POST", "/api/login", loginBody("Operator", "operator"),
                               {{"Content-Type", "application/json"}, {"X-Forwarded-For", "10.0.0.9"}});
    EXPECT_EQ(locked.status, 429) << locked.body;
    std::string log = server_->logText();
    EXPECT_NE(log.find("LOGIN_RATE_LIMITED | User: Operator | IP: 127.0.0.4"), std::string::npos);
    EXPECT_EQ(log.find("10.0.0."), std::string::npos) << "a forwarded address reached the log";
}

// A typed name is the client's text: a line break in it must not start a line of its own.
TEST_F(LoginApi, ATypedNameCannotAddLinesToTheLog) {
    HttpClient http = client();
    http.setSourceAddress("127.0.0.5");
    const std::string forgedLine = "2026/01/01 00:00:00 | INFO | LOGIN_SUCCESS | User: admin";
    auto answer = http.signIn("nobody\n" + forgedLine, "x");
    EXPECT_EQ(answer.status, 401) << answer.body;
    std::istringstream log(server_->logText());
    bool sawName = false;
    for (std::string line; std::getline(log, line);) {
        // Only the start of a line is judged; the typed text may still stand further along in the
        // line that reports the refused login.
        EXPECT_NE(line.rfind(forgedLine, 0), 0u) << "the typed name began a log line";
        if (line.find("nobody") != std::string::npos) sawName = true;
    }
    EXPECT_TRUE(sawName) << "the refused name is logged";
}

TEST_F(LoginApi, ASuccessfulLoginForgetsEarlierFailures) {
    HttpClient http = client();
    // The forwarding test locks Operator at this same address. The lock is kept for account and
    // address together, so admin still starts from zero here.
    http.setSourceAddress("127.0.0.4");
    for (int i = 0; i < 4; ++i) ASSERT_EQ(http.signIn("admin", "wrong").status, 401);
    ASSERT_EQ(http.signIn("admin", "admin").status, 200);
    // Had the four been kept, the fifth failure below would lock the pair.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(http.signIn("admin", "wrong").status, 401);
    EXPECT_EQ(http.signIn("admin", "admin").status, 200);
}

TEST_F(LoginApi, ALoginReplacesTheSessionAndARefusedOneLeavesItAlone) {
    HttpClient http = client();
    ASSERT_EQ(http.signIn("admin", "admin").status, 200);
    EXPECT_NE(http.get("/api/settings").status, 403);
    ASSERT_EQ(http.signIn("operator", "wrong").status, 401);
    EXPECT_NE(http.get("/api/settings").status, 403) << "a refused login keeps the signed-in session";
    ASSERT_EQ(http.signIn("operator", "operator").status, 200);
    // The answer is 403 and not 401: operator is signed in, but the administrator's rights went
    // with the replaced session.
    EXPECT_EQ(http.get("/api/settings").status, 403) << "the administrator's session was replaced";
}

TEST_F(LoginApi, LogoutKeepsTheCookieButEmptiesTheSession) {
    HttpClient http = client();
    ASSERT_EQ(http.signIn("operator", "operator").status, 200);
    ASSERT_EQ(http.get("/").status, 200);

    auto answer = http.request("POST", "/api/logout");
    ASSERT_EQ(answer.status, 200) << answer.error << answer.body;
    EXPECT_EQ(answer.body, R"({"ok":true})");
    std::string cookie = sessionCookieLine(answer);
    ASSERT_FALSE(cookie.empty());
    // The cookie is issued again with its full lifetime and is not expired, so the client goes on
    // sending it. The requests below show that the session it holds no longer signs anyone in.
    EXPECT_TRUE(hasAttribute(cookie, "Max-Age=86400")) << cookie;
    EXPECT_NE(server_->logText().find("LOGOUT | User: operator"), std::string::npos);

    auto home = http.get("/");
    EXPECT_EQ(home.status, 302);
    EXPECT_EQ(home.header("Location"), "/login");
    EXPECT_EQ(http.get("/api/latest").status, 401);
}

TEST_F(LoginApi, LogoutWithoutASessionIsRefusedByTheLoginGuard) {
    HttpClient http = client();
    auto answer = http.request("POST", "/api/logout");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(errorOf(answer), "unauthorized");
}

TEST_F(LoginApi, AnotherBrowsersLogoutLeavesThisSessionSignedIn) {
    HttpClient first = client();
    HttpClient second = client();
    ASSERT_EQ(first.signIn("admin", "admin").status, 200);
    // Both sessions belong to one account but have different ids. Logout refuses only the id of
    // the session that asked for it, so the first browser stays signed in.
    ASSERT_EQ(second.signIn("admin", "admin").status, 200);
    ASSERT_EQ(second.request("POST", "/api/logout").status, 200);
    EXPECT_EQ(first.get("/").status, 200);
}

TEST_F(LoginApi, TheUserListNamesOnlyActiveAccountsInNicknameOrderWithoutASession) {
    HttpClient http = client();
    auto answer = http.get("/api/users");
    ASSERT_EQ(answer.status, 200) << answer.error << answer.body;
    auto body = answer.json();
    ASSERT_TRUE(body.contains("users") && body["users"].is_array()) << answer.body;
    EXPECT_EQ(body.size(), 1u);
    std::vector<std::string> names;
    for (const auto& user : body["users"]) {
        // An entry holds the nickname and nothing else; the list is open to anyone, so an added
        // field would be readable without a session.
        EXPECT_EQ(user.size(), 1u) << user.dump();
        names.push_back(user.at("nickname").get<std::string>());
    }
    // std::string compares bytes, so capitals come before small letters: "Zed" would have to stand
    // before "admin". Keep this in mind when adding demo accounts.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << answer.body;
    EXPECT_NE(std::find(names.begin(), names.end(), "admin"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "operator"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "former"), names.end());
    for (const std::string& name : names) EXPECT_FALSE(name.empty());
}

struct SecureCookieCase {
    const char* name;
    // Without a value the variable is not passed at all, which is a different case from passing an
    // empty one.
    std::optional<std::string> value;
    bool secure;
};

class SecureCookie : public ::testing::TestWithParam<SecureCookieCase> {};

TEST_P(SecureCookie, IsSetOnlyWhenTheVariableIsExactlyOne) {
    ServerOptions options;
    if (GetParam().value) options.env.emplace_back("VAKOR_SECURE_COOKIE", *GetParam().value);
    // Each parameter gets a server of its own, because the variable is part of the environment the
    // server is started with.
    auto server = TestServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    HttpClient http = (*server)->client();
    auto answer = http.signIn("admin", "admin");
    ASSERT_EQ(answer.status, 200) << answer.error << answer.body;
    std::string cookie = sessionCookieLine(answer);
    EXPECT_EQ(hasAttribute(cookie, "Secure"), GetParam().secure) << cookie;
}

// The last argument turns each case's name into the end of its test name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, SecureCookie,
                         ::testing::Values(SecureCookieCase{"one", "1", true}, SecureCookieCase{"word", "true", false},
                                           SecureCookieCase{"yes", "yes", false},
                                           SecureCookieCase{"unset", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vakor::auth
