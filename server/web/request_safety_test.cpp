// What a client sends that may go back into a header or decide who is served: allowed hosts,
// the Host header's form, redirect targets and the check on every answer's header values. The
// dispatcher's use of them is tested with the dispatcher.
#include <gtest/gtest.h>

#include "server/web/allowed_hosts.h"
#include "server/web/content_disposition.h"
#include "server/web/response.h"
#include "server/web/redirects.h"

namespace vakor::web {
namespace {

TEST(AllowedHostsTest, ListsAreTrimmedLowerCasedAndEmptyItemsDropped) {
    // Of the five items between the commas, the blank second one and the empty one after the last
    // comma are dropped.
    EXPECT_EQ(parseAllowedHosts(" Vakor.Example , ,127.0.0.1,[::1],").names,
              (std::vector<std::string>{"vakor.example", "127.0.0.1", "[::1]"}));
    // A list with no names left is the same as no list, so it allows any host.
    EXPECT_TRUE(parseAllowedHosts("").allowsAny());
    EXPECT_TRUE(parseAllowedHosts(" , ").allowsAny());
}

TEST(AllowedHostsTest, HostHeadersReadAsNameAndOptionalPort) {
    struct Case {
        const char* header;
        std::optional<std::string> host;
    };
    // Brackets stay part of an IPv6 name, and the colons inside them do not start a port. Once a
    // colon does start one, the port has to read: with nothing after it, with "50x" or with
    // 123456, which is above 65535, the whole header gives nullopt instead of the name alone.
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
    // The listed name is only the beginning of this one, so a prefix comparison would wrongly let
    // it pass.
    EXPECT_FALSE(hostAllowed(list, "vakor.example.attacker.example"));
    EXPECT_FALSE(hostAllowed(list, std::nullopt));
    // The name is listed, but the port does not read, so there is no host to compare.
    EXPECT_FALSE(hostAllowed(list, "vakor.example:x"));
    // Without a list the header is not judged at all: a missing one passes, and so does text that
    // is no host name.
    EXPECT_TRUE(hostAllowed(AllowedHosts{}, std::nullopt));
    EXPECT_TRUE(hostAllowed(AllowedHosts{}, "anything at all"));
}

TEST(Redirects, DecodedPathsAreEncodedAgainForTheLocationHeader) {
    struct Case {
        std::string path;
        std::string location;
    };
    // The path with a NUL is given its length, 4, because a string built from the bare literal
    // would stop at the NUL. The Arabic letter is two bytes in UTF-8 and so becomes two escapes,
    // "%D8%B9". In the path that starts with two slashes only the second is encoded, which keeps
    // the result a path on the same host.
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
    // Port 8080 is the plain HTTP one and must not show up in the address; the name comes back in
    // lower case.
    req.headers = {{"Host", "Vakor.Example:8080"}};
    EXPECT_EQ(httpsLocation(req, 8443), "https://vakor.example:8443/dashboard?from=1");
    EXPECT_EQ(httpsLocation(req, 443), "https://vakor.example/dashboard?from=1");
    req.headers = {{"Host", "evil\r\nX: 1"}};
    EXPECT_EQ(httpsLocation(req, 443), std::nullopt);
    req.headers = {};
    EXPECT_EQ(httpsLocation(req, 443), std::nullopt);

    // This is a well-formed host name, so the refusal below comes from the list and not from the
    // header's form.
    req.headers = {{"Host", "attacker.example"}};
    Response refused;
    answerHttpsRedirect(req, refused, 443, parseAllowedHosts("vakor.example"));
    EXPECT_EQ(refused.status, 400);
    // Neither GET nor HEAD, so the answer has to be 308, with which a client repeats the POST and
    // its body.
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
    // The NUL case needs its length of 3 for the same reason as above: otherwise the string would
    // be just "a".
    for (const std::string& bad : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        // Each copy gets one bad header after the two good ones, so the name returned shows which
        // header was caught.
        Response value = res;
        value.setHeader("Location", bad);
        EXPECT_EQ(firstUnsafeHeader(value), "Location");
        Response name = res;
        name.headers.emplace_back("X-" + bad, "v");
        // The name comes back unaltered, with the bytes that made it fail.
        EXPECT_EQ(firstUnsafeHeader(name), "X-" + bad);
    }
}

TEST(ContentDisposition, TheAsciiNameStaysInsideItsQuotesAndTheRealNameIsPercentEncoded) {
    struct Case {
        std::string ascii, utf8, expected;
    };
    // In the quoted name the quote, the backslash, CR and LF each become "_", so a"b\c CR LF d
    // turns into a_b_c__d. Replacement goes by byte: the two bytes D8 AA give two underscores. The
    // second name loses nothing, since its bytes are percent-encoded instead.
    for (const Case& c : {
             Case{"calls-1403-01-05.csv", "calls-1403-01-05.csv",
                  "attachment; filename=\"calls-1403-01-05.csv\"; filename*=UTF-8''calls-1403-01-05.csv"},
             Case{"a\"b\\c\r\nd.csv", "a b;\"c\".csv",
                  "attachment; filename=\"a_b_c__d.csv\"; filename*=UTF-8''a%20b%3B%22c%22.csv"},
             Case{"x\xD8\xAA.csv", "\xD8\xAA.csv", "attachment; filename=\"x__.csv\"; filename*=UTF-8''%D8%AA.csv"},
         }) {
        std::string value = attachmentDisposition(c.ascii, c.utf8);
        EXPECT_EQ(value, c.expected) << c.ascii;
        Response res;
        // The finished value also has to pass the check made on the headers of an answer.
        res.setHeader("Content-Disposition", value);
        EXPECT_EQ(firstUnsafeHeader(res), std::nullopt) << c.ascii;
    }
}

}  // namespace
}  // namespace vakor::web
