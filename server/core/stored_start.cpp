/*
 * Moves a stored start between its decimal digits, a calendar date with a second of the day, and
 * text. calendarDay judges the day digits and secondOfDay adds the check of the time digits;
 * isDateTime, date, text and the second arithmetic all rest on those two. Steps leave the decimal
 * form for a count of days, because adding to the digits would run into days that do not exist,
 * and the result is checked again before it is returned.
 */
#include "server/core/stored_start.h"

#include <cstdio>

namespace vakor {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerMinute = 60;
// The digits' places: yyyy MM dd HH mm ss, two decimal digits for each part after the year.
constexpr std::int64_t kPlace = 100;
// Stored starts of fourteen digits: a four-digit year.
constexpr std::int64_t kFirstFourteenDigits = 10000000000000;
constexpr std::int64_t kLastFourteenDigits = 99999999999999;

// The day's digits as a calendar date of four-digit year; nothing for any other digits.
std::optional<CivilDate> calendarDay(std::int64_t dayDigits) {
    // The bounds come to 10000000 and 99999999, so years run from 1000 to 9999 and the casts to
    // int below cannot overflow.
    if (dayDigits < kFirstFourteenDigits / StoredStart::kDayUnit || dayDigits > kLastFourteenDigits / StoredStart::kDayUnit) {
        return std::nullopt;
    }
    // 20240315 gives 20240315 / 10000 = 2024, 202403 % 100 = 3 and 20240315 % 100 = 15.
    CivilDate date{static_cast<int>(dayDigits / (kPlace * kPlace)), static_cast<int>(dayDigits / kPlace % kPlace),
                   static_cast<int>(dayDigits % kPlace)};
    if (!isCalendarDate(date)) return std::nullopt;
    return date;
}

std::int64_t dayDigitsOf(CivilDate date) { return (std::int64_t{date.year} * kPlace + date.month) * kPlace + date.day; }

}  // namespace

StoredStart StoredStart::at(CivilDate day, std::int64_t secondOfDay) {
    // Second 45045 is 12 hours, 30 minutes and 45 seconds: 120000 + 3000 + 45 = 123045.
    std::int64_t time = secondOfDay / kSecondsPerHour * kHourUnit + secondOfDay / kSecondsPerMinute % 60 * kPlace +
                        secondOfDay % kSecondsPerMinute;
    return StoredStart(dayDigitsOf(day) * kDayUnit + time);
}

std::optional<StoredStart> StoredStart::fromText(std::string_view text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return std::nullopt;
    std::int64_t digits = 0;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        // The first test wants a digit exactly where the shape has a d; the second wants the very
        // separator of the shape, so a T between date and time is refused.
        if ((kShape[i] == 'd') != digit || (!digit && text[i] != kShape[i])) return std::nullopt;
        if (digit) digits = digits * 10 + (text[i] - '0');
    }
    StoredStart start(digits);
    // The shape alone lets 2024-02-30 through; the calendar check refuses it here.
    if (!start.isDateTime()) return std::nullopt;
    return start;
}

bool StoredStart::isDateTime() const { return secondOfDay().has_value(); }

std::optional<CivilDate> StoredStart::date() const {
    if (!isDateTime()) return std::nullopt;
    return calendarDay(dayDigits());
}

std::optional<std::int64_t> StoredStart::secondOfDay() const {
    if (!calendarDay(dayDigits()) || digits_ < 0) return std::nullopt;
    std::int64_t time = timeDigits();
    std::int64_t hour = time / kHourUnit, minute = time / kPlace % kPlace, second = time % kPlace;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return hour * kSecondsPerHour + minute * kSecondsPerMinute + second;
}

std::optional<StoredStart> StoredStart::plusSeconds(std::int64_t seconds) const {
    auto day = date();
    auto second = secondOfDay();
    if (!day || !second) return std::nullopt;
    std::int64_t total = daysFromCivil(*day) * kSecondsPerDay + *second + seconds;
    // Integer division rounds toward zero, so a negative total is shifted first to round down. A
    // total of -1 gives day -1 and second 86399, which keeps the second within 0 to 86399 as at()
    // needs.
    std::int64_t days = total >= 0 ? total / kSecondsPerDay : (total - kSecondsPerDay + 1) / kSecondsPerDay;
    StoredStart moved = at(civilFromDays(days), total - days * kSecondsPerDay);
    if (!moved.isDateTime()) return std::nullopt;  // beyond a four-digit year
    return moved;
}

std::optional<StoredStart> StoredStart::plusDays(std::int64_t days) const {
    // Asks calendarDay and not date(), so that a start with a malformed time, such as hour 99, can
    // still move by days.
    auto day = calendarDay(dayDigits());
    if (!day || digits_ < 0) return std::nullopt;
    std::int64_t moved = dayDigitsOf(civilFromDays(daysFromCivil(*day) + days));
    if (!calendarDay(moved)) return std::nullopt;  // beyond a four-digit year
    return StoredStart(moved * kDayUnit + timeDigits());
}

std::optional<std::int64_t> StoredStart::secondsUntil(StoredStart later) const {
    auto fromDay = date(), toDay = later.date();
    if (!fromDay || !toDay) return std::nullopt;
    // Both secondOfDay() calls hold a value here, since date() answers only when secondOfDay()
    // does.
    return (daysFromCivil(*toDay) - daysFromCivil(*fromDay)) * kSecondsPerDay + *later.secondOfDay() - *secondOfDay();
}

std::string StoredStart::text() const {
    auto day = date();
    if (!day) return "";
    std::int64_t time = timeDigits();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld", day->year, day->month, day->day,
                  static_cast<long long>(time / kHourUnit), static_cast<long long>(time / kPlace % kPlace),
                  static_cast<long long>(time % kPlace));
    return text;
}

}  // namespace vakor
