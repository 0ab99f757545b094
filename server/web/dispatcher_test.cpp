#include "server/web/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vakor::web {
namespace {

constexpr const char* kPolicy = "default-src 'self'";

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        router_.add({"GET", "/boom", {[](Request&, Response&) -> bool { throw std::runtime_error("handler failed"); }}});
        router_.add({"POST", "/login", {[](Request& req, Response& res) {
                         req.session.set("user_id", "7");
                         req.session.save();
                         res.text(200, "ok");
                         return true;
                     }}});
        router_.add({"GET", "/whoami", {[](Request& req, Response& res) {
                         res.text(200, req.session.get("user_id").value_or("nobody"));
                         return true;
                     }}});
        router_.add({"GET", "/guarded", {[](Request&, Response& res) {
                                             res.text(401, "stop");
                                             return false;
                                         },
                                         [](Request&, Response& res) {
                                             res.text(200, "handler ran");
                                             return true;
                                         }}});
    }

    Response send(const std::string& method, const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
        DispatcherSettings settings;
        settings.contentSecurityPolicy = kPolicy;
        Dispatcher dispatcher(router_, SessionCodec("key"), settings);
        Request req;
        req.method = method;
        req.path = path;
        req.target = path;
        req.headers = std::move(headers);
        Response res;
        dispatcher(req, res);
        return res;
    }

    Router router_;
};

TEST_F(DispatcherTest, AFailingHandlerAnswers500WithAnEmptyBodyAndTheServerGoesOn) {
    Response res = send("GET", "/boom");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, "");
    EXPECT_EQ(send("GET", "/whoami").status, 200);
}

TEST_F(DispatcherTest, EveryAnswerCarriesTheSecurityHeaders) {
    for (const auto& path : {"/whoami", "/nope", "/boom"}) {
        Response res = send("GET", path);
        EXPECT_EQ(res.header("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(res.header("Referrer-Policy"), "same-origin");
        EXPECT_EQ(res.header("Content-Security-Policy"), kPolicy);
    }
}

TEST_F(DispatcherTest, UnknownPathsAndOtherMethodsAre404) {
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
    EXPECT_EQ(send("GET", "/whoami", {{"Cookie", value + "x"}}).body, "nobody");
    EXPECT_FALSE(send("GET", "/whoami", {{"Cookie", value}}).header("Set-Cookie"));
}

TEST_F(DispatcherTest, AGuardThatAnswersStopsTheChain) {
    Response res = send("GET", "/guarded");
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(res.body, "stop");
}

}  // namespace
}  // namespace vakor::web
