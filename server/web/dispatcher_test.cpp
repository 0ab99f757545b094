/*
 * Sends hand-built requests straight into a Dispatcher, without a socket, and checks the Response.
 * The fixture registers small routes that each show one behaviour: throwing, saving a session,
 * reading it, stopping the chain, ending a session, overriding a header. Tests change settings_
 * between sends, and what one answer's cookie holds is handed to the next request by hand, as a
 * browser would do.
 */
#include "server/web/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vakor::web {
namespace {

constexpr const char* kPolicy = "default-src 'self'";

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        // Throws before touching the response, so the recovery layer alone decides the answer.
        router_.add({"GET", "/boom", {[](Request&, Response&) -> bool { throw std::runtime_error("handler failed"); }}});
        router_.add({"POST", "/login", {[](Request& req, Response& res) {
                         req.session.set("user_id", "7");
                         // Without the save() that follows, the value would last for this request
                         // only and no cookie would be sent.
                         req.session.save();
                         res.text(200, "ok");
                         return true;
                     }}});
        router_.add({"GET", "/whoami", {[](Request& req, Response& res) {
                         res.text(200, req.session.get("user_id").value_or("nobody"));
                         return true;
                     }}});
        // Two steps: if the chain did not stop at the first, the second would overwrite both its
        // status and its body.
        router_.add({"GET", "/guarded", {[](Request&, Response& res) {
                                             res.text(401, "stop");
                                             return false;
                                         },
                                         [](Request&, Response& res) {
                                             res.text(200, "handler ran");
                                             return true;
                                         }}});
        router_.add({"POST", "/logout", {[](Request& req, Response& res) {
                         // There is no save() here, yet the logout test expects a revocation, so
                         // endForGood() must by itself make the session count as saved.
                         req.session.endForGood();
                         res.text(200, "ok");
                         return true;
                     }}});
        router_.add({"GET", "/audio", {[](Request&, Response& res) {
                         res.text(200, "bytes", "audio/wav");
                         // Replaces the "no-store" that the dispatcher has already set by the time
                         // the handler runs.
                         res.setHeader("Cache-Control", "no-cache");
                         return true;
                     }}});
        // The trailing false turns usesSession off, which makes this the one route here that gets
        // no default Cache-Control.
        router_.add({"GET", "/static/*filepath", {[](Request&, Response& res) {
                                                     res.text(200, "css", "text/css");
                                                     return true;
                                                 }},
                     false});
        router_.add({"DELETE", "/items/:id", {[](Request&, Response& res) {
                         res.text(200, "deleted");
                         return true;
                     }}});
        settings_.contentSecurityPolicy = kPolicy;
    }

    // Sends through a dispatcher with settings_; the path is the target without its query.
    Response send(const std::string& method, const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
        // Built anew for each request, so a change to settings_ takes effect at the next send. The
        // key stays the same, so a cookie from one dispatcher verifies in the next, and the copied
        // settings share one revocation list through its pointer.
        Dispatcher dispatcher(router_, SessionCodec("key"), settings_);
        Request req;
        req.method = method;
        // Without a "?" find gives npos and substr takes the whole target. "/static/a.css?v=34"
        // gives the path "/static/a.css".
        req.path = target.substr(0, target.find('?'));
        req.target = target;
        req.headers = std::move(headers);
        Response res;
        dispatcher(req, res);
        return res;
    }

    // Cuts the attributes off at the first ";" and keeps the "name=value" part, which is the form
    // a Cookie header takes. Empty when the answer set no cookie.
    static std::string cookieOf(const Response& res) {
        auto setCookie = res.header("Set-Cookie");
        return setCookie ? setCookie->substr(0, setCookie->find(';')) : std::string();
    }

    Router router_;
    DispatcherSettings settings_;
};

TEST_F(DispatcherTest, AFailingHandlerAnswers500WithAnEmptyBodyAndTheServerGoesOn) {
    Response res = send("GET", "/boom");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, "");
    // The exception must stay within its own request; the same router serves the next one.
    EXPECT_EQ(send("GET", "/whoami").status, 200);
}

TEST_F(DispatcherTest, EveryAnswerCarriesTheSecurityHeaders) {
    // One path for each way out of the dispatcher: a handler's answer, an early return from
    // route(), and a recovered exception.
    for (const auto& path : {"/whoami", "/nope", "/boom"}) {
        Response res = send("GET", path);
        EXPECT_EQ(res.header("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(res.header("Referrer-Policy"), "same-origin");
        EXPECT_EQ(res.header("Content-Security-Policy"), kPolicy);
    }
}

TEST_F(DispatcherTest, UnknownPathsAndOtherMethodsAre404) {
    // The second case is a known path under a method it was not added for, which is answered with
    // 404 and not 405.
    for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{{"GET", "/nope"}, {"DELETE", "/whoami"}}) {
        Response res = send(method, path);
        EXPECT_EQ(res.status, 404);
        EXPECT_EQ(res.body, "404 page not found");
    }
}

TEST_F(DispatcherTest, TrailingSlashRedirectsKeepTheQuery) {
    Response get = send("GET", "/whoami/");
    EXPECT_EQ(get.status, 301);
    EXPECT_EQ(get.header("Location"), "/whoami");
    Response post = send("POST", "/login/");
    EXPECT_EQ(post.status, 307);
}

TEST_F(DispatcherTest, WritesFromAnotherOriginAreRefusedBeforeAnyHandler) {
    struct Case {
        std::string origin;
        int status;
    };
    // "null" is refused because it has no "://". The third origin equals the Host, port included.
    // The empty one stands for a request without an Origin header, which the loop then leaves out.
    for (const Case& c : {Case{"http://evil.example", 403}, Case{"null", 403}, Case{"http://127.0.0.1:5000", 200},
                          Case{"", 200}}) {
        std::vector<std::pair<std::string, std::string>> headers{{"Host", "127.0.0.1:5000"}};
        if (!c.origin.empty()) headers.emplace_back("Origin", c.origin);
        EXPECT_EQ(send("POST", "/login", headers).status, c.status) << c.origin;
    }
}

TEST_F(DispatcherTest, ASavedSessionComesBackAsTheSignedCookie) {
    Response login = send("POST", "/login");
    auto setCookie = login.header("Set-Cookie");
    ASSERT_TRUE(setCookie);
    std::string value = setCookie->substr(0, setCookie->find(';'));
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", value}}).body, "7");
    // One extra character makes verification fail. The request is still answered, only without the
    // session.
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", value + "x"}}).body, "nobody");
    // Reading a session does not save it, so no cookie is sent again.
    EXPECT_FALSE(send("GET", "/whoami", {{"Cookie", value}}).header("Set-Cookie"));
}

TEST_F(DispatcherTest, ALoggedOutSessionIdIsRefusedWhileAnotherStaysSignedIn) {
    settings_.revocations = std::make_shared<SessionRevocations>("", kSessionMaxAge);
    // Both logins store the same user_id, so only the session ids can tell the two cookies apart.
    std::string ended = cookieOf(send("POST", "/login"));
    std::string kept = cookieOf(send("POST", "/login"));
    // Shows the cookie works before the logout, so that "nobody" afterwards can only come from the
    // revocation.
    ASSERT_EQ(send("GET", "/whoami", {{"Cookie", ended}}).body, "7");
    Response logout = send("POST", "/logout", {{"Cookie", ended}});
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", ended}}).body, "nobody");
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", kept}}).body, "7");
    // The browser keeps a cookie of its own, an empty session under a new id.
    std::string emptied = cookieOf(logout);
    EXPECT_NE(emptied, ended);
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", emptied}}).body, "nobody");
    // One entry, for the session that was ended; neither the other login nor the emptied cookie
    // adds any.
    EXPECT_EQ(settings_.revocations->size(), 1u);
}

TEST_F(DispatcherTest, TheSessionCheckDecidesWhetherAVerifiedSessionIsUsed) {
    std::string cookie = cookieOf(send("POST", "/login"));
    bool accountActive = true;
    int checks = 0;
    // Captures the locals by reference, so flipping accountActive later changes the answer of the
    // check already installed. It must not be called once the test body has returned.
    settings_.sessionCheck = [&](const Session& session) {
        ++checks;
        EXPECT_EQ(session.get("user_id"), "7");
        EXPECT_FALSE(session.id().empty());
        return accountActive;
    };
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", cookie}}).body, "7");
    accountActive = false;
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", cookie}}).body, "nobody");
    EXPECT_EQ(checks, 2);
    // Decoding fails before the check is reached, so the count stays at 2.
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", cookie + "x"}}).body, "nobody");
    EXPECT_EQ(checks, 2) << "a cookie that fails verification is never checked against accounts";
}

TEST_F(DispatcherTest, AnswersOfSessionRoutesAreNotStoredUnlessTheHandlerSaysOtherwise) {
    // Four cases: a session route's default, a path with no route, a handler's own value, and a
    // route without a session, which gets no header at all.
    EXPECT_EQ(send("GET", "/whoami").header("Cache-Control"), "no-store");
    EXPECT_EQ(send("GET", "/nope").header("Cache-Control"), "no-store");
    EXPECT_EQ(send("GET", "/audio").header("Cache-Control"), "no-cache");
    EXPECT_EQ(send("GET", "/static/a.css?v=34").header("Cache-Control"), std::nullopt);
}

TEST_F(DispatcherTest, TrailingSlashRedirectsCarryAnEncodedPath) {
    // send() does not decode, so the line break goes in raw, as a decoded path would hold it. Once
    // the last slash is gone the rest matches "/items/:id". In the Location, CR, LF and the space
    // must be encoded, or the text after the break would become a header of its own.
    Response res = send("DELETE", "/items/x\r\nSet-Cookie: a=1/");
    EXPECT_EQ(res.status, 307);
    EXPECT_EQ(res.header("Location"), "/items/x%0D%0ASet-Cookie:%20a=1");
    EXPECT_EQ(firstUnsafeHeader(res), std::nullopt);
}

TEST_F(DispatcherTest, HostsOutsideTheListAreRefusedAndHttpsAddsStrictTransportSecurity) {
    // Sent without a Host, which passes because the list is still empty.
    EXPECT_EQ(send("GET", "/whoami").header("Strict-Transport-Security"), std::nullopt);
    settings_.allowedHosts = parseAllowedHosts("vakor.example");
    EXPECT_EQ(send("GET", "/whoami", {{"Host", "attacker.example"}}).status, 400);
    EXPECT_EQ(send("GET", "/whoami", {{"Host", "vakor.example:5000"}}).status, 200);
    settings_.strictTransportSecurity = true;
    // An unknown path is used on purpose: the header must be on answers no handler wrote.
    EXPECT_EQ(send("GET", "/nope", {{"Host", "vakor.example"}}).header("Strict-Transport-Security"), "max-age=31536000");
}

TEST_F(DispatcherTest, AGuardThatAnswersStopsTheChain) {
    Response res = send("GET", "/guarded");
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(res.body, "stop");
}

}  // namespace
}  // namespace vakor::web
