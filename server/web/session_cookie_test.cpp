/*
 * Exercises the cookie codec by encoding values and decoding them at chosen times, so expiry is
 * tested without waiting. Some cookies are altered after encoding, and others are built and signed
 * by hand to hold payloads that encode would not normally produce. The last tests compare the
 * Set-Cookie text exactly and look up one cookie in a request header.
 */
#include "server/web/session_cookie.h"

#include <gtest/gtest.h>

#include "server/config/crypto.h"

namespace vakor::web {
namespace {

using std::chrono::hours;
using Clock = std::chrono::system_clock;

const std::map<std::string, std::string> kValues{{"user_id", "7"}, {"user_nickname", "علی"}, {"user_vf_id", "x"}};

TEST(SessionCookie, RoundTripsValues) {
    SessionCodec codec("k");
    // One time serves both calls, so the cookie is of age zero when decoded.
    auto now = Clock::now();
    EXPECT_EQ(codec.decode(codec.encode(kValues, now), now), kValues);
}

TEST(SessionCookie, RefusesTamperingExpiryAndAnotherKey) {
    SessionCodec codec("key-one");
    auto issued = Clock::now();
    std::string cookie = codec.encode(kValues, issued);

    std::string flipped = cookie;
    // The replacement always differs from the original character and is still valid base64url, so
    // it is the signature over the body that no longer fits.
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(codec.decode(flipped, issued));
    // A 32-byte signature takes 43 characters; the 42 left hold 252 bits, too few for its 256.
    EXPECT_FALSE(codec.decode(cookie.substr(0, cookie.size() - 1), issued));
    EXPECT_FALSE(codec.decode("no-dot-here", issued));
    EXPECT_FALSE(codec.decode("", issued));
    EXPECT_FALSE(SessionCodec("key-two").decode(cookie, issued));

    // Honoured for the cookie's own 24 hours, and a little before its issue time (clock skew).
    EXPECT_TRUE(codec.decode(cookie, issued + hours(24) - std::chrono::seconds(1)));
    // The limit is 86400 seconds, so 86401 is too old. Issue and check times are both cut to whole
    // seconds, and offsets of whole seconds keep their difference exact.
    EXPECT_FALSE(codec.decode(cookie, issued + hours(24) + std::chrono::seconds(1)));
    EXPECT_FALSE(codec.decode(cookie, issued + hours(24 * 30) - hours(1)));
    // The skew allowance is 300 seconds: a clock 299 seconds behind the issue time is accepted,
    // one 301 seconds behind is not.
    EXPECT_TRUE(codec.decode(cookie, issued - kSessionClockSkew + std::chrono::seconds(1)));
    EXPECT_FALSE(codec.decode(cookie, issued - kSessionClockSkew - std::chrono::seconds(1)));
    EXPECT_FALSE(codec.decode(cookie, issued - hours(1)));
}

TEST(SessionCookie, EachEncodingCarriesANewRandomSessionId) {
    SessionCodec codec("k");
    auto now = Clock::now();
    auto first = codec.decodeSession(codec.encode(kValues, now), now);
    auto second = codec.decodeSession(codec.encode(kValues, now), now);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // Sixteen bytes are 128 bits; at six bits a character without padding that needs 22
    // characters.
    EXPECT_EQ(first->id.size(), 22u) << "16 random bytes as base64url";
    EXPECT_EQ(first->values, kValues);
    EXPECT_EQ(first->issuedAt, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    // The overload with an id writes it unchanged, whatever its form, so a session can be encoded
    // again under the same identity.
    auto kept = codec.decodeSession(codec.encode(kValues, now, "given-id"), now);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, "given-id");
}

TEST(SessionCookie, AValueWithoutASessionIdIsNoSession) {
    const std::string key = "k";
    SessionCodec codec(key);
    auto now = Clock::now();
    auto iat = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    // The four payloads have no id, an empty one, a number and a text of 65 characters, one over
    // the limit. Each has a current issue time and a valid signature, so only the id can be the
    // reason for refusal.
    for (const std::string& payload : {R"({"v":{"user_id":"1"},"iat":)" + iat + "}",
                                       R"({"v":{"user_id":"1"},"iat":)" + iat + R"(,"sid":""})",
                                       R"({"v":{"user_id":"1"},"iat":)" + iat + R"(,"sid":7})",
                                       R"({"v":{"user_id":"1"},"iat":)" + iat + R"(,"sid":")" + std::string(65, 'x') + R"("})"}) {
        std::string body = crypto::base64UrlEncode(payload);
        std::string cookie = body + "." + crypto::base64UrlEncode(crypto::hmacSha256(key, body));
        EXPECT_FALSE(codec.decode(cookie, now)) << payload;
    }
}

TEST(SessionCookie, IssueTimeAtTheEndsOfItsRangeIsRefusedWithoutOverflow) {
    const std::string key = "k";
    SessionCodec codec(key);
    for (const char* issued : {"-9223372036854775808", "9223372036854775807", "9223372036854775808"}) {
        std::string body = crypto::base64UrlEncode(std::string(R"({"v":{"user_id":"1"},"iat":)") + issued + "}");
        std::string cookie = body + "." + crypto::base64UrlEncode(crypto::hmacSha256(key, body));
        EXPECT_FALSE(codec.decode(cookie, Clock::now())) << issued;
    }
}

TEST(SessionCookie, SetCookieAttributes) {
    EXPECT_EQ(setCookieHeader("v", {}), "vakorSession=v; Path=/; Max-Age=86400; HttpOnly; SameSite=Lax");
    EXPECT_EQ(setCookieHeader("v", {true}), "vakorSession=v; Path=/; Max-Age=86400; HttpOnly; SameSite=Lax; Secure");
    // An empty value gives the removal form of the header, with the other attributes unchanged.
    EXPECT_EQ(setCookieHeader("", {}), "vakorSession=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
}

TEST(SessionCookie, FindsTheCookieAmongOthers) {
    EXPECT_EQ(cookieValue("a=1; vakorSession=abc.def; b=2", "vakorSession"), "abc.def");
    // The name has to match as a whole; ending in the wanted name is not enough.
    EXPECT_EQ(cookieValue("xvakorSession=1", "vakorSession"), std::nullopt);
}

}  // namespace
}  // namespace vakor::web
