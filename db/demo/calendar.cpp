/*
 * Converts civil dates to Jalali ones, reads ISO dates and tells the local day and second, leaving
 * the calendar arithmetic to shared helpers.
 */
#include "db/demo/calendar.h"

#include <ctime>

#include "calls/jalali.h"
#include "server/platform/process.h"

namespace vakor::demo {

JalaliDate toJalali(CivilDate date) {
    calls::JalaliDate jalali = calls::toJalali(date.year, date.month, date.day);
    return JalaliDate{static_cast<int>(jalali.year), static_cast<int>(jalali.month), static_cast<int>(jalali.day)};
}

std::optional<CivilDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // A non-digit gives -1, which no year, month or day can be, so "2025-0a-01" fails the check
    // below. The size test above keeps the indexes within the text.
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    CivilDate date{number(0, 4), number(5, 2), number(8, 2)};
    if (date.year < 1 || !isCalendarDate(date)) return std::nullopt;
    return date;
}

CivilDate localToday() { return localDateAt(std::time(nullptr)); }

int localSecondOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local = platform::localTime(now);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace vakor::demo
