/*
 * Pins down the dashboard's date rules at their edges: which texts are dates, where the
 * granularity changes, which keys a series has and where the alert weeks begin. Inputs are fixed
 * dates, so results do not depend on the day of the run. One test changes the process's time zone
 * and restores it through ZoneScope.
 */
#include "dashboard/dashboard_dates.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vakor::dashboard {
namespace {

// Reports a mistyped date as a failure and goes on with a default one, so the test does not end in
// an exception.
CivilDate date(const char* text) {
    auto parsed = parseDashboardDate(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(CivilDate{});
}

CivilDate plusDays(CivilDate from, std::int64_t days) { return civilFromDays(daysFromCivil(from) + days); }

// The process's zone for the length of a test.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* saved = std::getenv("TZ")) previous_ = saved;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone now; the destructor does the same after
        // restoring.
        tzset();
    }
    ~ZoneScope() {
        // An empty optional means TZ was not set at all, so it is removed again and not left as an
        // empty value.
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(DashboardDates, DatesMustBeFourTwoTwoAsciiDigitsNamingARealDay) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Most bad cases fail on length. The date in Persian digits has ten characters but 18 bytes in
    // UTF-8, so it fails there too, while "2024-03-2x" passes the length and dash checks and is
    // refused for its last digit.
    for (const Case& c : {Case{"2024-03-20", true}, Case{"2024-02-29", true}, Case{"2023-02-29", false},
                          Case{"2024-02-30", false}, Case{"2024-13-01", false}, Case{"2024-00-10", false},
                          Case{"2024-3-20", false}, Case{"24-03-20", false}, Case{" 2024-03-20", false},
                          Case{"2024-03-20 ", false}, Case{"2024/03/20", false}, Case{"۲۰۲۴-۰۳-۲۰", false},
                          Case{"", false}, Case{"2024-03-2x", false}}) {
        EXPECT_EQ(parseDashboardDate(c.text).has_value(), c.valid) << c.text;
    }
}

TEST(DashboardDates, GranularityByCalendarDaysCovered) {
    struct Case {
        std::int64_t days;  // calendar days covered, both ends included
        const char* granularity;
    };
    CivilDate from = date("2020-01-01");
    // The cases sit on both sides of each limit: 2 and 3, 92 and 93, 1830 and 1831 days.
    for (const Case& c : {Case{1, "hour"}, Case{2, "hour"}, Case{3, "day"}, Case{92, "day"}, Case{93, "month"},
                          Case{1830, "month"}, Case{1831, "year"}}) {
        // One less, because the count includes the first day: 1 day means the range ends where it
        // starts.
        EXPECT_EQ(dashboardGranularity(from, plusDays(from, c.days - 1)), c.granularity) << c.days << " days";
    }
}

TEST(DashboardDates, BucketKeysCoverEveryHourDayMonthOrYear) {
    auto hours = dashboardBucketKeys("hour", date("2024-03-20"), date("2024-03-20"));
    ASSERT_EQ(hours.size(), 24u);
    EXPECT_EQ(hours.front(), "2024032000");
    EXPECT_EQ(hours.back(), "2024032023");
    auto twoDays = dashboardBucketKeys("hour", date("2024-02-29"), date("2024-03-01"));
    ASSERT_EQ(twoDays.size(), 48u);
    // Index 24 is the first hour of the second day, which after a leap day is 1 March and not 30
    // February.
    EXPECT_EQ(twoDays[24], "2024030100");
    EXPECT_EQ(dashboardBucketKeys("day", date("2023-12-30"), date("2024-01-01")),
              (std::vector<std::string>{"20231230", "20231231", "20240101"}));

    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> keys;
    };
    // Months are listed by being touched, however few of their days are in the range. The last
    // case starts on the 31st and must still list February, which has no such day.
    for (const Case& c : {Case{"2023-10-31", "2024-02-05", {"202310", "202311", "202312", "202401", "202402"}},
                          Case{"2024-01-15", "2024-05-10", {"202401", "202402", "202403", "202404", "202405"}},
                          Case{"2024-01-31", "2024-03-01", {"202401", "202402", "202403"}}}) {
        EXPECT_EQ(dashboardBucketKeys("month", date(c.from), date(c.to)), c.keys) << c.from << " to " << c.to;
    }
    EXPECT_EQ(dashboardBucketKeys("year", date("2020-01-01"), date("2025-01-04")),
              (std::vector<std::string>{"2020", "2021", "2022", "2023", "2024", "2025"}));
    // An unknown granularity is treated as "year", and two days across New Year touch two years.
    EXPECT_EQ(dashboardBucketKeys("anything", date("2024-12-31"), date("2025-01-01")),
              (std::vector<std::string>{"2024", "2025"}));
}

// Tehran kept daylight saving time until 2022: on 22 March 2022 its clocks went from 00:00 to
// 01:00 and on 22 September 2022 from 00:00 back to 23:00 of the 21st. Calendar days neither lose
// nor repeat an hour key, spans are whole days, and the alert windows are the same calendar days.
TEST(DashboardDates, DaylightSavingChangesMoveNoKeyAndNoWindow) {
    // In effect until the end of the test, so each check below runs under Tehran's rules.
    ZoneScope zone("Asia/Tehran");
    for (const char* day : {"2022-03-22", "2022-09-21", "2022-09-22"}) {
        auto keys = dashboardBucketKeys("hour", date(day), date(day));
        ASSERT_EQ(keys.size(), 24u) << day;
        // Drops the dashes to get the yyyyMMdd start of the expected keys.
        std::string digits = std::string(day).substr(0, 4) + std::string(day).substr(5, 2) + std::string(day).substr(8, 2);
        for (int hour = 0; hour < 24; ++hour) {
            EXPECT_EQ(keys[static_cast<std::size_t>(hour)], digits + (hour < 10 ? "0" : "") + std::to_string(hour));
        }
    }
    // Two calendar days stay "hour" whether the clock change shortens or lengthens them, since
    // days are counted and not elapsed hours.
    EXPECT_EQ(dashboardGranularity(date("2022-03-21"), date("2022-03-22")), "hour");
    EXPECT_EQ(dashboardGranularity(date("2022-03-21"), date("2022-03-23")), "day");
    EXPECT_EQ(dashboardGranularity(date("2022-09-21"), date("2022-09-22")), "hour");
    // The difference between the dates, one less than the 365 days of the year.
    EXPECT_EQ(spanDays(date("2022-01-01"), date("2022-12-31")), 364);

    // Both dates are chosen so that the clock change falls inside the recent week: 19 to 25 March,
    // and 21 to 27 September.
    AlertWindows spring = alertWindows(date("2022-03-25"));
    EXPECT_EQ(isoDate(spring.prevFrom), "2022-03-12");
    EXPECT_EQ(isoDate(spring.prevTo), "2022-03-18");
    EXPECT_EQ(isoDate(spring.recentFrom), "2022-03-19");
    AlertWindows autumn = alertWindows(date("2022-09-27"));
    EXPECT_EQ(isoDate(autumn.prevFrom), "2022-09-14");
    EXPECT_EQ(isoDate(autumn.recentFrom), "2022-09-21");
}

TEST(DashboardDates, AlertWindowsOfTwentiethOfMarch2024) {
    AlertWindows windows = alertWindows(date("2024-03-20"));
    EXPECT_EQ(isoDate(windows.prevFrom), "2024-03-07");
    EXPECT_EQ(isoDate(windows.prevTo), "2024-03-13");
    EXPECT_EQ(isoDate(windows.recentFrom), "2024-03-14");
    EXPECT_EQ(isoDate(windows.recentTo), "2024-03-20");
    // Six days back from 3 January is 28 December, so both weeks start in the year before.
    AlertWindows newYear = alertWindows(date("2024-01-03"));
    EXPECT_EQ(isoDate(newYear.prevFrom), "2023-12-21");
    EXPECT_EQ(isoDate(newYear.recentFrom), "2023-12-28");
}

TEST(DashboardDates, WeekdaysStartOnSaturday) {
    struct Case {
        const char* day;
        int index;
    };
    // Seven days in a row, from a Saturday to the Friday after it, so each index appears once.
    for (const Case& c : {Case{"2024-03-16", 0}, Case{"2024-03-17", 1}, Case{"2024-03-18", 2}, Case{"2024-03-19", 3},
                          Case{"2024-03-20", 4}, Case{"2024-03-21", 5}, Case{"2024-03-22", 6}}) {
        EXPECT_EQ(weekdayIndex(date(c.day)), c.index) << c.day;
    }
}

TEST(DashboardDates, DayTextsAsTheStatementsCutThem) {
    EXPECT_EQ(dateFromDayText("20240320"), (CivilDate{2024, 3, 20}));
    // Ten digits with an hour are cut to the day.
    EXPECT_EQ(dateFromDayText("2024032014"), (CivilDate{2024, 3, 20}));
    EXPECT_FALSE(dateFromDayText("2024032").has_value());
    EXPECT_FALSE(dateFromDayText("20240231").has_value());
    // Nine characters are long enough, but the month is read from "-3" and refused.
    EXPECT_FALSE(dateFromDayText("2024-3-20").has_value());
    EXPECT_EQ(dateFromDigits(20240229), (CivilDate{2024, 2, 29}));
    // 2023 is no leap year, so the same day and month that 2024 accepts are refused.
    EXPECT_FALSE(dateFromDigits(20230229).has_value());
}

}  // namespace
}  // namespace vakor::dashboard
