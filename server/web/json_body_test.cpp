/*
 * Checks which bodies are taken as objects, what refusal the client sees, and how members of each
 * kind are reported. The strict readers must keep absent, null, wrong type and empty apart; the
 * lenient ones must fold them into a fallback or nullopt.
 */
#include "server/web/json_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vakor::web {
namespace {

Request withBody(std::string body) {
    Request req;
    req.body = std::move(body);
    return req;
}

TEST(JsonBody, ObjectsAreReadAndNullFollowsTheRoute) {
    struct Case {
        std::string body;
        bool refusedWhenNullRefused, refusedWhenNullEmpty;
    };
    // The flags are the expected refusals under NullBody::Refused and NullBody::EmptyObject. Only
    // the "null" row differs between them; white space around an object does no harm.
    const std::vector<Case> cases = {
        {R"({"a":1})", false, false}, {"null", true, false}, {"", true, true},       {"[1]", true, true},
        {"\"x\"", true, true},        {"{", true, true},     {" {} ", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!readJsonObject(withBody(c.body), NullBody::Refused), c.refusedWhenNullRefused) << c.body;
        EXPECT_EQ(!readJsonObject(withBody(c.body), NullBody::EmptyObject), c.refusedWhenNullEmpty) << c.body;
    }
    auto empty = readJsonObject(withBody("null"), NullBody::EmptyObject);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->is_object());
    EXPECT_TRUE(empty->empty());
}

TEST(JsonBody, AnswersTheRefusalWhenTheBodyIsNoObject) {
    Response res;
    // An array is refused even where null is allowed, so EmptyObject widens the rule for null
    // alone.
    EXPECT_FALSE(jsonObjectOrAnswer(withBody("[]"), res, NullBody::EmptyObject, "بدشکل داده ورودی"));
    EXPECT_EQ(res.status, 400);
    // Parsed again instead of compared as text, so the test does not depend on how the letters are
    // escaped.
    EXPECT_EQ(nlohmann::json::parse(res.body)["error"], "بدشکل داده ورودی");
}

TEST(JsonBody, MembersKeepAbsentNullWrongTypeAndEmptyApart) {
    // The numbers cover the parser's different forms: 3 and "huge" (2^64 - 1) are stored as
    // unsigned integers, 4.0, 2.5 and 1e300 as doubles.
    auto body = nlohmann::json::parse(R"({"text":"x","empty":"","nothing":null,"number":3,"flag":true,
                                        "whole":4.0,"half":2.5,"big":1e300,"huge":18446744073709551615})");
    using State = Member<std::string>::State;
    EXPECT_EQ(textMember(body, "missing").state, State::Absent);
    EXPECT_EQ(textMember(body, "nothing").state, State::Null);
    EXPECT_EQ(textMember(body, "number").state, State::WrongType);
    EXPECT_EQ(textMember(body, "text").state, State::Present);
    EXPECT_TRUE(textMember(body, "empty").present());
    EXPECT_EQ(textMember(body, "empty").value, "");

    EXPECT_EQ(textMember(body, "missing").valueOr("d"), "d");
    EXPECT_EQ(textMember(body, "nothing").valueOr("d"), "d");
    // The wrong type gives nullopt and not the fallback, so a route can still refuse it.
    EXPECT_EQ(textMember(body, "number").valueOr("d"), std::nullopt);
    // An optional that holds an empty string, which is not the same as nullopt.
    EXPECT_EQ(textMember(body, "empty").ifPresent(), "");
    EXPECT_EQ(textMember(body, "nothing").ifPresent(), std::nullopt);

    EXPECT_EQ(boolMember(body, "flag").ifPresent(), true);
    EXPECT_TRUE(boolMember(body, "number").wrongType());

    EXPECT_EQ(integerMember(body, "number").ifPresent(), 3);
    EXPECT_EQ(integerMember(body, "whole").ifPresent(), 4);
    // Each key fails for its own reason: a fraction, a double out of range, an integer above the
    // signed limit, and two values that are no numbers.
    for (const char* key : {"half", "big", "huge", "text", "flag"}) EXPECT_TRUE(integerMember(body, key).wrongType()) << key;
}

TEST(JsonBody, LenientReadersTakeOnlyTheirOwnType) {
    auto body = nlohmann::json::parse(R"({"phone":"0912","page":"2","size":20.9,"back":-3.7,"far":1e300})");
    EXPECT_EQ(lenientText(body, "phone"), "0912");
    EXPECT_EQ(lenientText(body, "size"), "");
    EXPECT_EQ(lenientText(body, "missing", "date"), "date");
    // The member is the string "2"; digits inside text are not converted.
    EXPECT_EQ(lenientInteger(body, "page", 1000), std::nullopt);
    EXPECT_EQ(lenientInteger(body, "size", 1000), 20);
    // Cut toward zero; rounding down would give -4.
    EXPECT_EQ(lenientInteger(body, "back", 1000), -3);
    EXPECT_EQ(lenientInteger(body, "far", 1000), 1000);
    // An array has no members to look up, so it counts as absent.
    EXPECT_EQ(lenientInteger(nlohmann::json::array(), "page", 1000), std::nullopt);
}

}  // namespace
}  // namespace vakor::web
