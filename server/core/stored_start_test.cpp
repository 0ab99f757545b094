/*
 * Runs StoredStart over tables of literal digits: first taking the number apart, then day steps,
 * second steps, and the bounds of a day with strict reading of text. Each row carries its expected
 * answer, and an empty optional stands for a refused one. Each failure message prints the row's
 * input, because the rows of a table share the same assertion lines.
 */
#include "server/core/stored_start.h"

#include <string>

#include <gtest/gtest.h>

namespace vakor {
namespace {

TEST(StoredStart, PartsOfTheDigitsWhetherOrNotTheyAreADateAndTime) {
    struct Case {
        std::int64_t digits;
        std::int64_t day, time;
        bool dateTime;
        std::string text;
    };
    // The split counts from the right, so the thirteen-digit row loses a digit of its day, not of
    // its time: 2024031 and 512304.
    for (const Case& c : {Case{20240315123045, 20240315, 123045, true, "2024-03-15 12:30:45"},
                          Case{20240229000000, 20240229, 0, true, "2024-02-29 00:00:00"},
                          Case{20230229000000, 20230229, 0, false, ""},   // no leap day that year
                          Case{20241301000000, 20241301, 0, false, ""},   // month 13
                          Case{20240315240000, 20240315, 240000, false, ""},  // hour 24
                          Case{20240315126000, 20240315, 126000, false, ""},  // minute 60
                          Case{20240315123060, 20240315, 123060, false, ""},  // second 60
                          Case{2024031512304, 2024031, 512304, false, ""},    // thirteen digits
                          Case{99991231235959, 99991231, 235959, true, "9999-12-31 23:59:59"}}) {
        StoredStart start(c.digits);
        // The digit parts are expected in the malformed rows too; only date() and text() come back
        // empty there.
        EXPECT_EQ(start.dayDigits(), c.day) << c.digits;
        EXPECT_EQ(start.timeDigits(), c.time) << c.digits;
        EXPECT_EQ(start.isDateTime(), c.dateTime) << c.digits;
        EXPECT_EQ(start.text(), c.text) << c.digits;
        EXPECT_EQ(start.date().has_value(), c.dateTime) << c.digits;
        // Only a valid row can make the round trip, as the text of the others is empty.
        if (c.dateTime) {
            EXPECT_EQ(StoredStart::fromText(c.text), start) << c.text;
        }
    }
}

TEST(StoredStart, DaysAreStepsOfCalendarDaysAcrossMonthsYearsAndLeapDays) {
    struct Case {
        std::int64_t from, days;
        std::optional<std::int64_t> to;
    };
    // January 31 plus 30 days passes February 29 and lands on March 1. A day after 9999-12-31
    // would need nine day digits, so it gives nothing.
    for (const Case& c : {Case{20240301123000, -1, 20240229123000}, Case{20230301000000, -1, 20230228000000},
                          Case{20240101000000, -1, 20231231000000}, Case{20241231235959, 1, 20250101235959},
                          Case{20240131080000, 30, 20240301080000}, Case{20240315000000, 0, 20240315000000},
                          // the time digits go along unread, a malformed time too
                          Case{20240301990000, -1, 20240229990000},
                          Case{20241301000000, -1, std::nullopt}, Case{99991231000000, 1, std::nullopt}}) {
        auto moved = StoredStart(c.from).plusDays(c.days);
        // Stops the test on a mismatch, so that the moved value is read below only when there is
        // one.
        ASSERT_EQ(moved.has_value(), c.to.has_value()) << c.from << " " << c.days;
        if (c.to) {
            EXPECT_EQ(moved->digits(), *c.to) << c.from << " " << c.days;
        }
    }
}

TEST(StoredStart, SecondsCrossMidnightAndMonthEnds) {
    struct Case {
        std::int64_t from, seconds;
        std::optional<std::int64_t> to;
    };
    // Hour 24 is refused here although plusDays would carry it along, because seconds cannot be
    // added to a time that is not one.
    for (const Case& c : {Case{20240229235959, 1, 20240301000000}, Case{20240301000000, -1, 20240229235959},
                          Case{20231231233000, 3600, 20240101003000}, Case{20240315120000, -86400 * 15, 20240229120000},
                          Case{20240315240000, 1, std::nullopt}, Case{99991231235959, 1, std::nullopt}}) {
        auto moved = StoredStart(c.from).plusSeconds(c.seconds);
        ASSERT_EQ(moved.has_value(), c.to.has_value()) << c.from << " " << c.seconds;
        if (c.to) {
            EXPECT_EQ(moved->digits(), *c.to) << c.from << " " << c.seconds;
            // secondsUntil must undo plusSeconds, sign included: a step of -1 reads back as -1.
            EXPECT_EQ(StoredStart(c.from).secondsUntil(*moved), c.seconds) << c.from;
        }
    }
    // One malformed end, here month 13, is enough for no answer.
    EXPECT_EQ(StoredStart(20240315120000).secondsUntil(StoredStart(20241301000000)), std::nullopt);
}

TEST(StoredStart, ADayHoldsEveryStartOfItsDigitsAndTheTextIsReadStrictly) {
    EXPECT_EQ(StoredStart::firstOfDay(20240315).digits(), 20240315000000);
    // Day 99 is no calendar date, yet it serves as an upper bound for all of March.
    EXPECT_EQ(StoredStart::lastOfDay(20240399).digits(), 20240399999999);
    // 3600 + 120 + 3 seconds is 01:02:03.
    EXPECT_EQ(StoredStart::at({2024, 3, 1}, 3600 + 2 * 60 + 3).digits(), 20240301010203);
    // In turn: too short, wrong separators, a day that February lacks, a T for the space, a letter
    // in a digit's place, and no text at all.
    for (const char* text : {"2024-03-15 12:30", "2024/03/15 12:30:45", "2024-02-30 00:00:00", "2024-03-15T12:30:45",
                             "2024-03-15 12:30:4x", ""}) {
        EXPECT_FALSE(StoredStart::fromText(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace vakor
