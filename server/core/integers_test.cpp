/*
 * Runs each text through all three integer readers and compares the results side by side, so a row
 * shows where their rules part: trailing text, leading space and overflow.
 */
#include "server/core/integers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vakor {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Integers, EachReadingTakesWhatItsRuleSays) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> strict, saturating, leading;
    };
    // 9223372036854775808 still fits an unsigned 64-bit value and is caught by the range
    // comparison, while the 23 nines overflow the conversion itself. The Persian digits are
    // multi-byte UTF-8, with no byte between '0' and '9'.
    const std::vector<Case> cases = {
        {"42", 42, 42, 42},
        {"+5", 5, 5, 5},
        {"-12", -12, -12, -12},
        {"007", 7, 7, 7},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt, 5},
        {"5 ", std::nullopt, std::nullopt, 5},
        {"12abc", std::nullopt, std::nullopt, 12},
        {"5.0", std::nullopt, std::nullopt, 5},
        {"+-5", std::nullopt, std::nullopt, std::nullopt},
        {"9223372036854775807", kMax, kMax, kMax},
        {"-9223372036854775808", kMin, kMin, kMin},
        {"9223372036854775808", std::nullopt, kMax, std::nullopt},
        {"-9223372036854775809", std::nullopt, kMin, std::nullopt},
        {"99999999999999999999999", std::nullopt, kMax, std::nullopt},
        {"۱۲", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // EXPECT lets the other readers and rows run after a mismatch.
        EXPECT_EQ(parseDecimalInteger(c.text), c.strict) << c.text;
        EXPECT_EQ(parseDecimalIntegerSaturating(c.text), c.saturating) << c.text;
        EXPECT_EQ(parseLeadingInteger(c.text), c.leading) << c.text;
    }
}

}  // namespace
}  // namespace vakor
