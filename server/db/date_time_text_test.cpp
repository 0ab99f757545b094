/*
 * Pins the text form of a date-time from both sides: which texts parse and to what fields, which
 * are refused, and how a value prints.
 */
#include "server/db/date_time_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor::db {
namespace {

TEST(DateTimeText, ParsesTheFormsTheEngineStores) {
    struct Case {
        std::string text;
        DateTime expected;
    };
    // The last field holds billionths of a second, so ".5" gives 500000000 and ".1234567" gives
    // 123456700.
    const std::vector<Case> cases = {
        {"2024-03-20 14:05:09", {2024, 3, 20, 14, 5, 9, 0}},
        {"2024-03-20T14:05:09", {2024, 3, 20, 14, 5, 9, 0}},
        {"2024-03-20", {2024, 3, 20, 0, 0, 0, 0}},
        {"2024-03-20 14:05", {2024, 3, 20, 14, 5, 0, 0}},
        {"2024-03-20 14:05:09.5", {2024, 3, 20, 14, 5, 9, 500000000}},
        {"2024-03-20 14:05:09.1234567", {2024, 3, 20, 14, 5, 9, 123456700}},
        {"2024-02-29 00:00:00", {2024, 2, 29, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto parsed = parseDateTimeText(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(DateTimeText, RefusesWhatIsNoDate) {
    // Several entries are one step past a valid text: 29 February of a non-leap year, 31 April,
    // hour 24, minute 60, a point with no digits after it.
    for (const char* text : {"", "2024-3-20", "2023-02-29", "2024-13-01", "2024-04-31", "2024-03-20 24:00:00",
                             "2024-03-20 10:60", "2024-03-20 10:00:00.", "2024-03-20x", "20240320140509",
                             "2024-03-20 14:05:09 +0330"}) {
        EXPECT_FALSE(parseDateTimeText(text)) << text;
    }
}

TEST(DateTimeText, FormatsWithAndWithoutFraction) {
    // One-digit fields show the zero padding, and 120000000 must print as ".12".
    DateTime value{2024, 3, 5, 4, 3, 2, 120000000};
    EXPECT_EQ(formatDateTimeText(value, false), "2024-03-05 04:03:02");
    EXPECT_EQ(formatDateTimeText(value, true), "2024-03-05 04:03:02.12");
    EXPECT_EQ(formatDateTimeText(DateTime{2024, 3, 5, 4, 3, 2, 0}, true), "2024-03-05 04:03:02");
}

}  // namespace
}  // namespace vakor::db
