/*
 * Turns the audit page's date texts into Gregorian days and instants into Jalali text.
 * parseFilterDate trims and splits the text, then the size of the year picks the calendar: below
 * kFirstGregorianYear the parts are checked by isJalaliDate and converted by jalaliToGregorian,
 * otherwise they are checked as a Gregorian day. localJalaliTime goes the other way, through a
 * formatted local time.
 */
#include "settings/audit/audit_dates.h"


#include "calls/jalali.h"
#include "server/core/integers.h"
#include "server/core/strings.h"
#include "server/platform/process.h"

namespace vakor::audit_settings {
namespace {

constexpr int kFirstGregorianYear = 1700;

bool isJalaliDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    if (month <= 6) return day <= 31;
    if (month <= 11) return day <= 30;
    // Esfand has 30 days in a leap year (one whose years-since-leap is 0).
    return day <= (calls::jalCal(year).leap == 0 ? 30 : 29);
}

CivilDate jalaliToGregorian(std::int64_t year, std::int64_t month, std::int64_t day) {
    calls::JalCalResult cal = calls::jalCal(year);
    // Days before a month: 31 for each earlier one, less one for each 30-day month passed since
    // month 7. For month 12 that is 341 - 1 * 5 = 336, so 1403/12/30 lies 336 + 29 = 365 days
    // after 1 Farvardin.
    std::int64_t jdn = calls::g2d(cal.gy, 3, cal.march) + (month - 1) * 31 - (month / 7) * (month - 7) + day - 1;
    calls::GregorianDate g = calls::d2g(jdn);
    return CivilDate{static_cast<int>(g.year), static_cast<int>(g.month), static_cast<int>(g.day)};
}

}  // namespace

std::optional<CivilDate> parseFilterDate(std::string_view text) {
    std::string trimmed = trimCopy(text);
    char separator = trimmed.find('/') != std::string::npos ? '/' : '-';
    auto parts = split(trimmed, separator);
    if (parts.size() != 3) return std::nullopt;
    auto year = parseDecimalInteger(parts[0]);
    auto month = parseDecimalInteger(parts[1]);
    auto day = parseDecimalInteger(parts[2]);
    // A leading minus is caught here only when the separator is a slash: "-1403/01/01" keeps it in
    // parts[0].
    if (!year || !month || !day || *year > 9999 || parts[0].find_first_of("+-") != std::string::npos) {
        return std::nullopt;
    }
    if (*year < kFirstGregorianYear) {
        if (!isJalaliDate(*year, *month, *day)) return std::nullopt;
        return jalaliToGregorian(*year, *month, *day);
    }
    CivilDate date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
    // The ranges are tested on the 64-bit values, because narrowing could turn a month of
    // 4294967297 into 1.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || !isCalendarDate(date)) return std::nullopt;
    return date;
}

std::string localJalaliTime(std::time_t instant) {
    std::tm parts = platform::localTime(instant);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return calls::gregorianToJalali(text);
}

}  // namespace vakor::audit_settings
