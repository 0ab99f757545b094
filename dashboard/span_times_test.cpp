/*
 * Checks which parts of a span count as missing for a given time, and how overlapping marks cut
 * one another. The cases cover gaps before, between and after marks, ends shared with a mark, and
 * marks too old to count.
 */
#include "dashboard/span_times.h"

#include <gtest/gtest.h>

namespace vakor::dashboard {
namespace {

using Time = SpanTimes::Time;
using std::chrono::seconds;

const Time kStart{};

TEST(SpanTimes, MissingPartsOfASpanInOrder) {
    SpanTimes spans;
    EXPECT_EQ(spans.missing({20240101, 20240131}, kStart), (std::vector<DaySpan>{{20240101, 20240131}}));
    spans.mark({20240105, 20240110}, kStart + seconds(10));
    spans.mark({20240120, 20240125}, kStart + seconds(20));
    struct Case {
        DaySpan span;
        Time since;
        std::vector<DaySpan> missing;
    };
    // With `since` at 15 seconds the mark of 10 seconds is too old and that of 20 still counts, so
    // 20240108 to 20240119 comes out as a single gap.
    for (const Case& c : {
             Case{{20240101, 20240131}, kStart, {{20240101, 20240104}, {20240111, 20240119}, {20240126, 20240131}}},
             Case{{20240106, 20240109}, kStart, {}},
             Case{{20240108, 20240122}, kStart, {{20240111, 20240119}}},
             Case{{20240108, 20240122}, kStart + seconds(15), {{20240108, 20240119}}},
             Case{{20240101, 20240131}, kStart + seconds(30), {{20240101, 20240131}}},
             Case{{20240126, 20240126}, kStart, {{20240126, 20240126}}},
             Case{{20240110, 20240120}, kStart, {{20240111, 20240119}}},
         }) {
        EXPECT_EQ(spans.missing(c.span, c.since), c.missing) << c.span.first << "-" << c.span.last;
    }
}

TEST(SpanTimes, AMarkReplacesWhatItOverlapsAndKeepsTheRestWithItsOwnTime) {
    SpanTimes spans;
    spans.mark({20240101, 20240131}, kStart + seconds(10));
    spans.mark({20240110, 20240115}, kStart + seconds(50));
    EXPECT_EQ(spans.missing({20240101, 20240131}, kStart + seconds(40)),
              (std::vector<DaySpan>{{20240101, 20240109}, {20240116, 20240131}}));
    // The later call wins even with an earlier time: 20240110-20240112 drop to 5 seconds, while
    // 20240113-20240115 keep 50.
    spans.mark({20240105, 20240112}, kStart + seconds(5));
    EXPECT_EQ(spans.missing({20240101, 20240131}, kStart + seconds(40)),
              (std::vector<DaySpan>{{20240101, 20240112}, {20240116, 20240131}}));
    // No day was lost in the cutting: each still carries a time after `kStart`.
    EXPECT_EQ(spans.missing({20240101, 20240131}, kStart), (std::vector<DaySpan>{}));
    spans.clear();
    EXPECT_EQ(spans.missing({20240101, 20240102}, kStart), (std::vector<DaySpan>{{20240101, 20240102}}));
}

}  // namespace
}  // namespace vakor::dashboard
