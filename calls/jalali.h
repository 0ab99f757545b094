// Gregorian to Jalali (Persian solar calendar) conversion: Borkowski's algorithm, the same
// arithmetic the browser runs through jalaali-js, so a date converted on one side and back on the
// other never shifts by a day. All arithmetic is on signed 64-bit integers with truncating
// division; floor division would give wrong months for January to July.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vakor::calls {

struct JalaliDate {
    std::int64_t year = 0, month = 0, day = 0;
    bool operator==(const JalaliDate&) const = default;
};

struct JalCalResult {
    std::int64_t leap = 0;   // years since the last leap year, 0 to 4 (0: jy itself is leap)
    std::int64_t gy = 0;     // Gregorian year in which jy begins
    std::int64_t march = 0;  // day of March of 1 Farvardin
    bool operator==(const JalCalResult&) const = default;
};

struct GregorianDate {
    std::int64_t year = 0, month = 0, day = 0;
    bool operator==(const GregorianDate&) const = default;
};

// Julian day number of a Gregorian date. Out-of-range months and days roll over.
std::int64_t g2d(std::int64_t gy, std::int64_t gm, std::int64_t gd);
// The Gregorian date of a Julian day number.
GregorianDate d2g(std::int64_t jdn);
// Years outside the break table's span are not rejected: the last span reached is used.
JalCalResult jalCal(std::int64_t jy);
JalaliDate toJalali(std::int64_t gy, std::int64_t gm, std::int64_t gd);

// "YYYY-MM-DD[ time]" to "Y/MM/DD[ time]": the year unpadded, the time kept as it came but without
// its fractional seconds, and no trailing space for an empty time. A date part that does not read
// as three integers separated by "-" (the empty text of a call without a start time among them)
// gives the empty text.
std::string gregorianToJalali(std::string_view text);

}  // namespace vakor::calls
