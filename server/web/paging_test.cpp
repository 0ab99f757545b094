/*
 * Checks the page rules at three levels: clampPage on plain numbers, then the query string and
 * JSON body readers that feed it. The rules are the same throughout, a default size of 50 and a
 * largest of 500, so a 50 in an expected value mostly marks a size that was missing, unreadable or
 * below 1.
 */
#include "server/web/paging.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vakor::web {
namespace {

constexpr PageRules kRules{50, 500};

TEST(Paging, ClampsPageAndSizeByTheRoutesRules) {
    struct Case {
        std::int64_t page, perPage, wantPage, wantPerPage, wantOffset;
    };
    // The last row asks for ten times kMaxPage and is held at kMaxPage; its offset, 999,999,999 *
    // 500 = 499,999,999,500, is past 32 bits but well within 64.
    const std::vector<Case> cases = {
        {1, 50, 1, 50, 0},        {3, 20, 3, 20, 40},          {0, 0, 1, 50, 0},
        {-3, -1, 1, 50, 0},       {2, 1000, 2, 500, 500},      {kMaxPage * 10, 500, kMaxPage, 500, (kMaxPage - 1) * 500},
    };
    for (const auto& c : cases) {
        Page page = clampPage(c.page, c.perPage, kRules);
        EXPECT_EQ(page.number, c.wantPage) << c.page;
        EXPECT_EQ(page.perPage, c.wantPerPage) << c.perPage;
        EXPECT_EQ(page.offset(), c.wantOffset) << c.page << "/" << c.perPage;
    }
}

TEST(Paging, QueryValuesReadStrictlyAndUnreadableOnesCountAsZero) {
    struct Case {
        std::optional<std::string> page, perPage;
        std::int64_t wantPage, wantPerPage;
    };
    // Digits followed by letters are not read in part: "2abc" counts as 0 and so gives page 1, not
    // 2. The twenty-digit number does not fit 64 bits, so it is unreadable too and gives page 1
    // rather than kMaxPage.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 1, 50}, {"2", "20", 2, 20},   {"abc", "x", 1, 50},
        {"2abc", "20", 1, 20},                {"", "", 1, 50},      {"99999999999999999999", "7", 1, 7},
    };
    for (const auto& c : cases) {
        Request req;
        if (c.page) req.query.emplace_back("page", *c.page);
        if (c.perPage) req.query.emplace_back("per_page", *c.perPage);
        Page page = pageFromQuery(req, kRules);
        EXPECT_EQ(page.number, c.wantPage) << c.page.value_or("<absent>");
        EXPECT_EQ(page.perPage, c.wantPerPage) << c.perPage.value_or("<absent>");
    }
}

TEST(Paging, BodyNumbersAreCutTowardZeroAndOtherTypesIgnored) {
    Page page = pageFromBody(nlohmann::json::parse(R"({"page": 2.9, "per_page": 20.9})"), kRules);
    EXPECT_EQ(page.number, 2);
    EXPECT_EQ(page.perPage, 20);
    // Digits inside a JSON string are not a number, so both members fall back to 1 and 50.
    page = pageFromBody(nlohmann::json::parse(R"({"page": "2", "per_page": "20"})"), kRules);
    EXPECT_EQ(page.number, 1);
    EXPECT_EQ(page.perPage, 50);
    page = pageFromBody(nlohmann::json::parse(R"({"page": 1e300, "per_page": 0})"), kRules);
    EXPECT_EQ(page.number, kMaxPage);
    EXPECT_EQ(page.perPage, 50);
}

TEST(Paging, BodyNumbersBeyondSixtyFourBitsCountAsAbsentWhereTheRouteSaysSo) {
    struct Case {
        const char* body;
        std::int64_t wantPage, wantPerPage;
    };
    // 18446744073709551615 and 9223372036854775808 are parsed as unsigned and exceed the signed
    // range, so they count as left out. 9223372036854775807 is the largest that fits, so it is
    // present and only clamped. 700.5 is cut to 700 and then held at 500.
    const Case cases[] = {
        {R"({"page": 1e300, "per_page": 1e300})", 1, 50},
        {R"({"page": -1e300, "per_page": -1e19})", 1, 50},
        {R"({"page": 18446744073709551615, "per_page": 9223372036854775808})", 1, 50},
        {R"({"page": 9223372036854775807, "per_page": 20})", kMaxPage, 20},
        {R"({"page": 3e9, "per_page": 700.5})", kMaxPage, 500},
        {R"({"page": 2.9, "per_page": 20.9})", 2, 20},
    };
    for (const auto& c : cases) {
        Page page = pageFromBody(nlohmann::json::parse(c.body), kRules, HugeNumber::Absent);
        EXPECT_EQ(page.number, c.wantPage) << c.body;
        EXPECT_EQ(page.perPage, c.wantPerPage) << c.body;
    }
}

}  // namespace
}  // namespace vakor::web
