/*
 * Runs parseRange over a table of headers and file sizes and compares the whole result, so a wrong
 * start, a wrong inclusive end and a wrong refusal fail the same check.
 */
#include "recordings/range.h"

#include <gtest/gtest.h>

namespace vakor::recordings {
namespace {

TEST(ParseRange, ServesTheFirstRangeOrRefuses) {
    struct Case {
        std::string header;
        std::int64_t size;
        std::optional<ByteRange> expected;
    };
    const std::optional<ByteRange> refused;
    // The refusals stop at different steps: "bytes=--5" has an empty first part and asks for the
    // last -5 bytes, "bytes=5--3" reads 5 and -3 and so ends before it starts, "bytes=,0-10" is
    // empty once cut at the comma. For 1000 bytes, "bytes=-5000" is cut to the last 1000 and
    // starts at 0.
    const Case cases[] = {
        {"bytes=0-", 1000, ByteRange{0, 999}},
        {"bytes=100-199", 1000, ByteRange{100, 199}},
        {"bytes=900-5000", 1000, ByteRange{900, 999}},
        {"bytes=-100", 1000, ByteRange{900, 999}},
        {"bytes=-5000", 1000, ByteRange{0, 999}},
        {"bytes=999-999", 1000, ByteRange{999, 999}},
        {"bytes=0-1,5-9", 1000, ByteRange{0, 1}},
        {"bytes= 100 - 199 ", 1000, ByteRange{100, 199}},
        {"bytes=+100-199", 1000, ByteRange{100, 199}},
        {"bytes=1000-", 1000, refused},
        {"bytes=200-100", 1000, refused},
        {"bytes=-0", 1000, refused},
        {"bytes=--5", 1000, refused},
        {"bytes=-1-", 1000, refused},
        {"bytes=5--3", 1000, refused},
        {"items=0-10", 1000, refused},
        {"Bytes=0-10", 1000, refused},
        {"bytes=abc", 1000, refused},
        {"bytes=a-b", 1000, refused},
        {"bytes=0-b", 1000, refused},
        {"bytes=", 1000, refused},
        {"bytes", 1000, refused},
        {"", 1000, refused},
        {"bytes=-", 1000, refused},
        {"bytes=,0-10", 1000, refused},
        {"bytes=1 0-20", 1000, refused},
        {"bytes=99999999999999999999-", 1000, refused},
        {"bytes=0-99999999999999999999", 1000, refused},
        {"bytes=0-", 0, refused},
        {"bytes=-1", 0, refused},
        {"bytes=0-0", 1, ByteRange{0, 0}},
        {"bytes=-1", 1, ByteRange{0, 0}},
    };
    // EXPECT_EQ lets the remaining cases run after a failure.
    for (const auto& c : cases) {
        EXPECT_EQ(parseRange(c.header, c.size), c.expected) << "'" << c.header << "' of " << c.size;
    }
}

}  // namespace
}  // namespace vakor::recordings
