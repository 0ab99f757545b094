// Calendar days of the Gregorian calendar, without a clock or a zone: day numbers for arithmetic
// on dates (a day is always one calendar day, whatever a zone's clock does on it), the calendar
// check, and the local date of an instant.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>

namespace vakor {

struct CivilDate {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const CivilDate&) const = default;
};

// Days since 1970-01-01 (negative before it), and back. Valid for every year of four digits.
std::int64_t daysFromCivil(CivilDate date);
CivilDate civilFromDays(std::int64_t days);

// The weekday of a day number in the Iranian week: 0 = Saturday, 1 = Sunday ... 6 = Friday.
int iranianWeekday(std::int64_t days);

// Whether the month exists and the day exists in that month (29 February only in leap years).
bool isCalendarDate(CivilDate date);

// The date in the process's local time zone at that instant.
CivilDate localDateAt(std::time_t instant);

}  // namespace vakor
