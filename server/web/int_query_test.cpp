/*
 * Feeds raw parameter values to intQuery and compares the results. In the table the default is 7,
 * so an expected 7 means the value was not usable, except for "007", which reads as 7 anyway.
 */
#include "server/web/int_query.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace vakor::web {
namespace {

TEST(IntQuery, ReadsTheLeadingIntegerOrGivesTheDefault) {
    struct Case {
        std::optional<std::string> value;  // nullopt: the parameter is absent
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"25", 25},       {"25abc", 25},    {"abc", 7},        {std::nullopt, 7}, {"", 7},
        {"-3", -3},       {"+4", 4},        {"  12", 12},      {"\t9x", 9},       {"-", 7},
        {"+", 7},         {" ", 7},         {"1.9", 1},        {"007", 7},        {"- 3", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", 7},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        Request request;
        if (c.value) request.query.emplace_back("page", *c.value);
        // Present in every case, so a lookup that ignored the name would return 99.
        request.query.emplace_back("other", "99");
        EXPECT_EQ(intQuery(request, "page", 7), c.expected) << c.value.value_or("<absent>");
    }
}

TEST(IntQuery, UsesTheFirstOfRepeatedParameters) {
    Request request;
    request.query = {{"page", "3"}, {"page", "4"}};
    // The default of 1 differs from both values, so a fallback would show.
    EXPECT_EQ(intQuery(request, "page", 1), 3);
}

}  // namespace
}  // namespace vakor::web
