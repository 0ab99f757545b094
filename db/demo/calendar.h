// Dates for the generator: civil (Gregorian) dates as day numbers, the Jalali calendar the
// recorder names its yearly tables and folders by, and the weekday.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/core/civil_date.h"

namespace vakor::demo {

using ::vakor::CivilDate;

struct JalaliDate {
    int year = 0, month = 0, day = 0;
};

// Days since 1970-01-01, and back.
using ::vakor::civilFromDays;
using ::vakor::daysFromCivil;

// 0 = Saturday ... 6 = Friday, the Iranian week.
using ::vakor::iranianWeekday;

// The conversion the call listings use, so the demo's table and folder names agree with them.
JalaliDate toJalali(CivilDate date);

// "YYYY-MM-DD" with a real calendar date.
std::optional<CivilDate> parseIsoDate(std::string_view text);

// The local date and the seconds since local midnight.
CivilDate localToday();
int localSecondOfDay();

}  // namespace vakor::demo
