// Dates for the generator: civil (Gregorian) dates as day numbers, the Jalali calendar the
// recorder names its yearly tables and folders by, and the weekday.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vakor::demo {

struct CivilDate {
    int year = 0, month = 0, day = 0;
};

struct JalaliDate {
    int year = 0, month = 0, day = 0;
};

// Days since 1970-01-01, and back.
std::int64_t daysFromCivil(CivilDate date);
CivilDate civilFromDays(std::int64_t days);

// 0 = Saturday ... 6 = Friday, the Iranian week.
int iranianWeekday(std::int64_t days);

// The conversion the call listings use, so the demo's table and folder names agree with them.
JalaliDate toJalali(CivilDate date);

// "YYYY-MM-DD" with a real calendar date.
std::optional<CivilDate> parseIsoDate(std::string_view text);

// The local date and the seconds since local midnight.
CivilDate localToday();
int localSecondOfDay();

}  // namespace vakor::demo
