// What a client sends that may go back into a header or decide who is served: allowed hosts,
// the Host header's form, redirect targets and the check on every answer's header values.
#include <gtest/gtest.h>

#include "server/web/allowed_hosts.h"
#include "server/web/dispatcher.h"
#include "server/web/redirects.h"

namespace vakor::web {
namespace {

TEST(AllowedHostsTest, ListsAreTrimmedLowerCasedAndEmptyItemsDropped) {
    EXPECT_EQ(parseAllowedHosts(" Vakor.Example , ,127.0.0.1,[::1],").names,
              (std::vector<std::string>{"vakor.example", "127.0.0.1", "[::1]"}));
    EXPECT_TRUE(parseAllowedHosts("").allowsAny());
    EXPECT_TRUE(parseAllowedHosts(" , ").allowsAny());
}

TEST(AllowedHostsTest, HostHeadersReadAsNameAndOptionalPort) {
    struct Case {
        const char* header;
        std::optional<std::string> host;
    };
    for (const Case& c : {Case{"vakor.example", "vakor.example"}, Case{"Vakor.Example:5000", "vakor.example"},
                          Case{"127.0.0.1:80", "127.0.0.1"}, Case{"[::1]:5000", "[::1]"}, Case{"[::1]", "[::1]"},
                          Case{"[FE80::1]:1", "[fe80::1]"}, Case{"", std::nullopt}, Case{":5000", std::nullopt},
                          Case{"host:", std::nullopt}, Case{"host:50x", std::nullopt}, Case{"host:123456", std::nullopt},
                          Case{"bad host", std::nullopt}, Case{"host/path", std::nullopt}, Case{"[::1", std::nullopt},
                          Case{"[]", std::nullopt}, Case{"[::1]x", std::nullopt}, Case{"a@b", std::nullopt}}) {
        EXPECT_EQ(hostOfHeader(c.header), c.host) << c.header;
    }
}

TEST(AllowedHostsTest, OnlyListedHostsPassWhenThereIsAList) {
    AllowedHosts list = parseAllowedHosts("vakor.example,[::1]");
    EXPECT_TRUE(hostAllowed(list, "VAKOR.example:5000"));
    EXPECT_TRUE(hostAllowed(list, "[::1]:8443"));
    EXPECT_FALSE(hostAllowed(list, "attacker.example"));
    EXPECT_FALSE(hostAllowed(list, "vakor.example.attacker.example"));
    EXPECT_FALSE(hostAllowed(list, std::nullopt));
    EXPECT_FALSE(hostAllowed(list, "vakor.example:x"));
    EXPECT_TRUE(hostAllowed(AllowedHosts{}, std::nullopt));
    EXPECT_TRUE(hostAllowed(AllowedHosts{}, "anything at all"));
}

TEST(Redirects, DecodedPathsAreEncodedAgainForTheLocationHeader) {
    struct Case {
        std::string path;
        std::string location;
    };
    for (const Case& c : {Case{"/login", "/login"}, Case{"/api/settings/cclayer/abc-1_2.~x", "/api/settings/cclayer/abc-1_2.~x"},
                          Case{"/a\r\nSet-Cookie: x=1/", "/a%0D%0ASet-Cookie:%20x=1/"}, Case{std::string("/a\0b", 4), "/a%00b"},
                          Case{"/ع", "/%D8%B9"}, Case{"/100%", "/100%25"}, Case{"/a?b#c", "/a%3Fb%23c"},
                          Case{"//evil.example/", "/%2Fevil.example/"}, Case{"/x\x7f", "/x%7F"}}) {
        EXPECT_EQ(encodePathForLocation(c.path), c.location) << c.path;
    }
}

TEST(Redirects, TheHttpsAddressKeepsTheHostNameAndTheTarget) {
    Request req;
    req.method = "GET";
    req.target = "/dashboard?from=1";
    req.headers = {{"Host", "Vakor.Example:8080"}};
    EXPECT_EQ(httpsLocation(req, 8443), "https://vakor.example:8443/dashboard?from=1");
    EXPECT_EQ(httpsLocation(req, 443), "https://vakor.example/dashboard?from=1");
    req.headers = {{"Host", "evil\r\nX: 1"}};
    EXPECT_EQ(httpsLocation(req, 443), std::nullopt);
    req.headers = {};
    EXPECT_EQ(httpsLocation(req, 443), std::nullopt);

    req.headers = {{"Host", "attacker.example"}};
    Response refused;
    answerHttpsRedirect(req, refused, 443, parseAllowedHosts("vakor.example"));
    EXPECT_EQ(refused.status, 400);
    req.method = "POST";
    req.headers = {{"Host", "vakor.example"}};
    Response moved;
    answerHttpsRedirect(req, moved, 443, parseAllowedHosts("vakor.example"));
    EXPECT_EQ(moved.status, 308);
    EXPECT_EQ(moved.header("Location"), "https://vakor.example/dashboard?from=1");
}

TEST(ResponseHeaders, AValueOrNameThatCouldEndItsLineIsFound) {
    Response res;
    res.setHeader("Content-Type", "text/plain");
    res.setHeader("Content-Disposition", "inline; filename=\"a b.WAV\"");
    EXPECT_EQ(firstUnsafeHeader(res), std::nullopt);
    for (const std::string& bad : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        Response value = res;
        value.setHeader("Location", bad);
        EXPECT_EQ(firstUnsafeHeader(value), "Location");
        Response name = res;
        name.headers.emplace_back("X-" + bad, "v");
        EXPECT_EQ(firstUnsafeHeader(name), "X-" + bad);
    }
}

class DispatcherSafety : public ::testing::Test {
protected:
    DispatcherSafety() {
        router_.add({"GET", "/page", {[](Request&, Response& res) {
                         res.html(200, "<p>signed-in data</p>");
                         return true;
                     }}});
        router_.add({"GET", "/audio", {[](Request&, Response& res) {
                         res.text(200, "bytes", "audio/wav");
                         res.setHeader("Cache-Control", "no-cache");
                         return true;
                     }}});
        router_.add({"GET", "/static/*filepath", {[](Request&, Response& res) {
                                                     res.text(200, "css", "text/css");
                                                     return true;
                                                 }},
                     false});
        router_.add({"DELETE", "/items/:id", {[](Request&, Response& res) {
                         res.text(200, "deleted");
                         return true;
                     }}});
    }

    Response send(const std::string& method, const std::string& target, DispatcherSettings settings = {},
                  std::vector<std::pair<std::string, std::string>> headers = {{"Host", "127.0.0.1:5000"}}) {
        Dispatcher dispatcher(router_, SessionCodec("key"), std::move(settings));
        Request req;
        req.method = method;
        req.target = target;
        req.path = target.substr(0, target.find('?'));
        req.headers = std::move(headers);
        Response res;
        dispatcher(req, res);
        return res;
    }

    Router router_;
};

TEST_F(DispatcherSafety, AnswersOfSessionRoutesAreNotStoredUnlessTheHandlerSaysOtherwise) {
    EXPECT_EQ(send("GET", "/page").header("Cache-Control"), "no-store");
    EXPECT_EQ(send("GET", "/nope").header("Cache-Control"), "no-store");
    EXPECT_EQ(send("GET", "/audio").header("Cache-Control"), "no-cache");
    EXPECT_EQ(send("GET", "/static/a.css?v=34").header("Cache-Control"), std::nullopt);
}

TEST_F(DispatcherSafety, TrailingSlashRedirectsCarryAnEncodedPath) {
    Response res = send("DELETE", "/items/x\r\nSet-Cookie: a=1/");
    EXPECT_EQ(res.status, 307);
    EXPECT_EQ(res.header("Location"), "/items/x%0D%0ASet-Cookie:%20a=1");
    EXPECT_EQ(firstUnsafeHeader(res), std::nullopt);
}

TEST_F(DispatcherSafety, HostsOutsideTheListAreRefusedAndHttpsAddsStrictTransportSecurity) {
    DispatcherSettings listed;
    listed.allowedHosts = parseAllowedHosts("vakor.example");
    EXPECT_EQ(send("GET", "/page", listed, {{"Host", "attacker.example"}}).status, 400);
    EXPECT_EQ(send("GET", "/page", listed, {{"Host", "vakor.example:5000"}}).status, 200);
    EXPECT_EQ(send("GET", "/page").header("Strict-Transport-Security"), std::nullopt);
    DispatcherSettings https;
    https.strictTransportSecurity = true;
    EXPECT_EQ(send("GET", "/nope", https).header("Strict-Transport-Security"), "max-age=31536000");
}

}  // namespace
}  // namespace vakor::web
