/*
 * Checks the date functions against fixed day numbers, weekdays and instants. The day-number,
 * weekday and validity tests are pure arithmetic; the last one changes the process's time zone and
 * puts it back before it ends.
 */
#include "server/core/civil_date.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace vakor {
namespace {

TEST(CivilDate, DayNumbersRoundTripAcrossLeapDaysAndCenturies) {
    struct Case {
        CivilDate date;
        std::int64_t days;
    };
    // Year 0 counts as year -1 when years start in March, so it exercises the negative era; the
    // two dates in 2000 sit on either side of a leap day.
    for (const Case& c : {Case{{1970, 1, 1}, 0}, Case{{1969, 12, 31}, -1}, Case{{2000, 2, 29}, 11016},
                          Case{{2000, 3, 1}, 11017}, Case{{2024, 3, 20}, 19802}, Case{{0, 1, 1}, -719528},
                          Case{{9999, 12, 31}, 2932896}}) {
        EXPECT_EQ(daysFromCivil(c.date), c.days) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(civilFromDays(c.days), c.date) << c.days;
    }
}

TEST(CivilDate, IranianWeekdayStartsOnSaturday) {
    EXPECT_EQ(iranianWeekday(daysFromCivil({2024, 3, 16})), 0);  // a Saturday
    EXPECT_EQ(iranianWeekday(daysFromCivil({2024, 3, 17})), 1);
    EXPECT_EQ(iranianWeekday(daysFromCivil({2024, 3, 22})), 6);  // a Friday
    // Five days before day 0: (-5 + 5) % 7 is 0.
    EXPECT_EQ(iranianWeekday(daysFromCivil({1969, 12, 27})), 0);  // before day 0 too
}

TEST(CivilDate, CalendarCheckKnowsMonthLengthsAndLeapYears) {
    struct Case {
        CivilDate date;
        bool valid;
    };
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 has one.
    for (const Case& c : {Case{{2024, 2, 29}, true}, Case{{2023, 2, 29}, false}, Case{{1900, 2, 29}, false},
                          Case{{2000, 2, 29}, true}, Case{{2024, 2, 30}, false}, Case{{2024, 4, 31}, false},
                          Case{{2024, 12, 31}, true}, Case{{2024, 13, 1}, false}, Case{{2024, 0, 10}, false},
                          Case{{2024, 5, 0}, false}}) {
        EXPECT_EQ(isCalendarDate(c.date), c.valid) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

TEST(CivilDate, LocalDateFollowsTheZoneAcrossADaylightSavingChange) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards `saved` only
    // tells whether TZ was set.
    std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Tehran", 1);
    tzset();
    // 2022-03-21 20:30 UTC is 00:00 on 22 March in Tehran, the minute clocks went from 00:00 to 01:00.
    EXPECT_EQ(localDateAt(1647894600), (CivilDate{2022, 3, 22}));
    // 2022-09-21 19:30 UTC: 23:00 again on the 21st, the hour clocks went back from 00:00.
    EXPECT_EQ(localDateAt(1663788600), (CivilDate{2022, 9, 21}));
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restoring step.
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vakor
