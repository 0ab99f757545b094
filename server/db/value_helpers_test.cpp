/*
 * Pins down the value conversions with tables of input and expected output; no database is needed.
 * Most tests build a list of cases, covering the kinds a Value can hold and the edges of each
 * rule, and run one function over it. The same input may be expected to give different results in
 * different tests, because the functions differ in strictness: toInt falls back to 0 or clamps,
 * while NullInt64::scan refuses.
 */
#include "server/db/value_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vakor::db {
namespace {

// The length is given because the first byte is zero: without it the string would end there and be
// empty.
const std::string kRawGuid("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);

// Only the input of exactly 16 bytes is converted; 15 and 17 bytes come back as they were.
TEST(GuidFromString, RawBytesBecomeSqlServerText) {
    struct Case {
        std::string input, expected;
    };
    const std::vector<Case> cases = {
        {kRawGuid, "33221100-5544-7766-8899-aabbccddeeff"},
        {"5C8C059C-B815-4C0B-9FC2-8F2D67289DBB", "5C8C059C-B815-4C0B-9FC2-8F2D67289DBB"},  // text keeps its case
        {kRawGuid.substr(0, 15), kRawGuid.substr(0, 15)},
        {kRawGuid + "x", kRawGuid + "x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(guidFromString(c.input), c.expected);
}

// Several refused texts are 36 bytes long, so they pass the length check and fail on a character:
// the one without its first dashes fails at index 8, where a "0" stands.
TEST(IsGuidText, OnlyTheDashedFormOfThirtyTwoHexDigits) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"33221100-5544-7766-8899-aabbccddeeff", true},
        {"5C8C059C-B815-4C0B-9FC2-8F2D67289DBB", true},
        {"not-a-guid", false},
        {"", false},
        {"33221100-5544-7766-8899-aabbccddeef", false},    // one digit short
        {"33221100-5544-7766-8899-aabbccddeeff0", false},  // one digit over
        {"33221100-5544-7766-8899-aabbccddeefg", false},
        {"33221100055440776608899-aabbccddeeff", false},   // no dashes where they belong
        {"{33221100-5544-7766-8899-aabbccddeeff}", false},
        {" 3221100-5544-7766-8899-aabbccddeeff", false},
        {"33221100-5544-7766-8899-aabbccddee\xc3\xa9", false},  // 36 bytes, one letter not ASCII
    };
    for (const auto& [text, guid] : cases) EXPECT_EQ(isGuidText(text), guid) << text;
}

// Bytes and text take the GUID path; the integer and the boolean fall through to toString.
TEST(GuidFromValue, EachKindOfValue) {
    struct Case {
        Value value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Null{}, ""},
        {Bytes{kRawGuid}, "33221100-5544-7766-8899-aabbccddeeff"},
        {std::string("a1b2c3d4-0000-4000-8000-000000000000"), "a1b2c3d4-0000-4000-8000-000000000000"},
        {std::int64_t{42}, "42"},
        {true, "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(guidFromValue(c.value), c.expected);
}

// Bad text gives 0, but digits that merely exceed the range clamp to the nearest limit. Booleans
// and bytes give 0 even when they look like numbers.
TEST(ToInt, EachKindOfValue) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Value value;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {Null{}, 0},
        {std::int64_t{7}, 7},
        {std::int64_t{-7}, -7},
        {12.9, 12},
        {-12.9, -12},
        {std::string("12"), 12},
        {std::string("+12"), 12},
        {std::string("-12"), -12},
        {std::string(" 12"), 0},
        {std::string("12 "), 0},
        {std::string("12.5"), 0},
        {std::string(""), 0},
        {std::string("abc"), 0},
        {std::string("99999999999999999999"), kMax},
        {std::string("-99999999999999999999"), kMin},
        {true, 0},
        {Bytes{"12"}, 0},
        {DateTime{2024, 3, 20, 14, 5, 9, 0}, 0},
        {1e300, kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(toInt(c.value), c.expected) << toString(c.value);
}

// The doubles sit on both sides of the switch to an exponent: 999999.5 stays plain while 1000000
// does not, and 0.0001 stays plain while 0.00001 does not.
TEST(ToString, EachKindOfValue) {
    struct Case {
        Value value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Null{}, ""},
        {Bytes{"ab"}, "ab"},
        {Bytes{kRawGuid}, kRawGuid},  // no GUID conversion
        {std::string("text"), "text"},
        {DateTime{2024, 3, 20, 14, 5, 9, 500000000}, "2024-03-20 14:05:09"},
        {DateTime{2024, 1, 2, 3, 4, 5, 0}, "2024-01-02 03:04:05"},
        {std::int64_t{-45}, "-45"},
        {true, "true"},
        {false, "false"},
        {1000000.0, "1e+06"},
        {123456.0, "123456"},
        {999999.5, "999999.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1234567.0, "1.234567e+06"},
        {-2.5, "-2.5"},
        {0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(toString(c.value), c.expected);
}

// Text ignores case, so "True" counts, and any integer other than 0 is true, -1 included.
TEST(ToBool, FlagColumnsOfEveryBackend) {
    struct Case {
        Value value;
        bool expected;
    };
    const std::vector<Case> cases = {
        {Null{}, false},        {true, true},          {false, false},        {std::int64_t{1}, true},
        {std::int64_t{0}, false}, {std::int64_t{-1}, true}, {std::string("1"), true}, {std::string("True"), true},
        {std::string("false"), false}, {std::string("0"), false}, {1.0, true},  {Bytes{"1"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(toBool(c.value), c.expected) << toString(c.value);
}

// Unlike toInt, scan reads true as 1 and the bytes "8" as 8.
TEST(NullInt64, ScansIntegersAndNull) {
    struct Case {
        Value value;
        NullInt64 expected;
    };
    const std::vector<Case> cases = {
        {Null{}, NullInt64{0, false}},
        {std::int64_t{5}, NullInt64{5, true}},
        {true, NullInt64{1, true}},
        {3.0, NullInt64{3, true}},
        {std::string("-17"), NullInt64{-17, true}},
        {Bytes{"8"}, NullInt64{8, true}},
    };
    for (const auto& c : cases) {
        auto scanned = NullInt64::scan(c.value);
        // The assertion must come before the dereference below, since a failed scan holds no
        // value.
        ASSERT_TRUE(scanned) << toString(c.value);
        EXPECT_EQ(*scanned, c.expected);
    }
}

// toInt would turn 2.5 into 2 and clamp the twenty nines; here both are errors, so no altered
// number passes as the column's value.
TEST(NullInt64, RefusesWhatIsNoInteger) {
    const std::vector<Value> refused = {2.5, std::string("abc"), std::string(" 5"), std::string("99999999999999999999"),
                                        DateTime{2024, 1, 1, 0, 0, 0, 0}};
    for (const auto& value : refused) EXPECT_FALSE(NullInt64::scan(value)) << toString(value);
}

TEST(NullInt64, WritesNumberOrNullToJsonAndParameters) {
    EXPECT_EQ(nlohmann::json(NullInt64{7, true}).dump(), "7");
    EXPECT_EQ(nlohmann::json(NullInt64{}).dump(), "null");
    // ordered_json keeps the keys as inserted, so the whole text can be compared; plain json would
    // sort "id" first.
    nlohmann::ordered_json ordered = {{"phonebook_id", NullInt64{}}, {"id", NullInt64{-3, true}}};
    EXPECT_EQ(ordered.dump(), R"({"phonebook_id":null,"id":-3})");
    // Variants are equal only when they hold the same alternative, so an integer 0 would not pass
    // for Null here.
    EXPECT_EQ(NullInt64{}.param(), Param(Null{}));
    EXPECT_EQ((NullInt64{9, true}.param()), Param(std::int64_t{9}));
}

}  // namespace
}  // namespace vakor::db
