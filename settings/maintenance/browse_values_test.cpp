// Browsed values as the answer shows them, and password columns masked.
#include "settings/maintenance/browse_values.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vakor::maintenance {
namespace {

using json = nlohmann::ordered_json;

// The GUID's first three groups are stored with their bytes reversed: 33 22 11 00 reads 00112233,
// 55 44 reads 4455 and 77 66 reads 6677, while the last eight bytes keep their order. The string
// is built with its length of 16 because its fourth byte is zero, where a plain C string would
// end.
TEST(BrowseValues, EachKindOfValueBecomesItsJson) {
    // SQL Server's raw bytes of 00112233-4455-6677-8899-aabbccddeeff.
    std::string guidBytes("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    struct Case {
        const char* name;
        db::Value value;
        json expected;
    };
    // Length alone marks a GUID: fifteen bytes stay text. The last date-time member, 999, must not
    // show in the text.
    const std::vector<Case> cases = {
        {"null", db::Null{}, nullptr},
        {"integer", std::int64_t{-42}, -42},
        {"double", 2.5, 2.5},
        {"text", std::string("سلام"), "سلام"},
        {"boolean", true, true},
        {"date-time", db::DateTime{2006, 1, 2, 15, 4, 5, 999}, "2006-01-02 15:04:05"},
        {"guid bytes", db::Bytes{guidBytes}, "00112233-4455-6677-8899-aabbccddeeff"},
        {"other bytes", db::Bytes{"abc"}, "abc"},
        {"fifteen bytes", db::Bytes{std::string(15, 'x')}, std::string(15, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(browseValue(c.value), c.expected) << c.name;
}

TEST(BrowseValues, PasswordColumnsAreMaskedWhenTheyHoldSomething) {
    struct Case {
        const char* column;
        db::Value value;
        json expected;
    };
    // A number is masked even when it is 0, since just NULL and empty text are exempt. "Pas" stops
    // one letter short of the match.
    const std::vector<Case> cases = {
        {"Password", std::string("cipher=="), "••••••"},
        {"UserPASS", std::string("x"), "••••••"},
        {"chPassword", std::int64_t{0}, "••••••"},
        {"passwd", db::Bytes{"\x01\x02"}, "••••••"},
        {"Password", std::string(""), ""},
        {"Password", db::Null{}, nullptr},
        {"Path", std::string("D:\\Rec"), "D:\\Rec"},
        {"Pas", std::string("x"), "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browseRow({"Id", c.column}, {std::int64_t{1}, c.value}), json::array({1, c.expected})) << c.column;
    }
}

}  // namespace
}  // namespace vakor::maintenance
