// A call's stored start: the recorder keeps when a call began as one number whose decimal digits
// are yyyyMMddHHmmss. StoredStart takes those digits apart (the day, the time of day) and puts
// them together again, and does second and day arithmetic on calendar dates (civil_date.h), so
// that a step across a month's or a year's end lands on a real day. Not every stored number is a
// date and time (a recorder writes month 13 or hour 99 now and then): what needs one answers
// nothing for those, while the digit parts (dayDigits, timeDigits) answer for any number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/civil_date.h"

namespace vakor {

class StoredStart {
public:
    // One day in the digits: a day's yyyyMMdd times kDayUnit is its first stored start.
    static constexpr std::int64_t kDayUnit = 1000000;
    // One hour in the digits: a stored start divided by kHourUnit is its yyyyMMddHH.
    static constexpr std::int64_t kHourUnit = 10000;
    // The largest time digits below the next day: every start of a day, a malformed one too,
    // lies from its first stored start to that plus kLastTimeDigits.
    static constexpr std::int64_t kLastTimeDigits = kDayUnit - 1;
    // The largest time digits that are a time of day (23:59:59).
    static constexpr std::int64_t kLastTimeOfDay = 235959;

    constexpr explicit StoredStart(std::int64_t digits) : digits_(digits) {}

    // The first (last) stored start a day of yyyyMMdd digits can hold; the digits need not be a
    // calendar date (yyyyMM99 ends a month whatever its length).
    static constexpr StoredStart firstOfDay(std::int64_t dayDigits) { return StoredStart(dayDigits * kDayUnit); }
    static constexpr StoredStart lastOfDay(std::int64_t dayDigits) {
        return StoredStart(dayDigits * kDayUnit + kLastTimeDigits);
    }
    // The start at a second (0 to 86399) of a calendar day.
    static StoredStart at(CivilDate day, std::int64_t secondOfDay);
    // The digits of YYYY-MM-DD HH:MM:SS; nothing for any other text or a text that is no date and time.
    static std::optional<StoredStart> fromText(std::string_view text);

    constexpr std::int64_t digits() const { return digits_; }
    constexpr std::int64_t dayDigits() const { return digits_ / kDayUnit; }   // yyyyMMdd
    constexpr std::int64_t timeDigits() const { return digits_ % kDayUnit; }  // HHmmss

    // Fourteen digits that are a calendar date and a time of day.
    bool isDateTime() const;
    // The calendar day and the second of that day; nothing unless isDateTime.
    std::optional<CivilDate> date() const;
    std::optional<std::int64_t> secondOfDay() const;

    // The start `seconds` later (earlier when negative); nothing unless isDateTime.
    std::optional<StoredStart> plusSeconds(std::int64_t seconds) const;
    // The same time of day `days` calendar days later (earlier when negative); nothing unless the
    // day is a calendar date of four-digit year. The time digits are kept as they are.
    std::optional<StoredStart> plusDays(std::int64_t days) const;
    // Seconds from this start to `later` (negative when it lies before); nothing unless both are
    // dates and times.
    std::optional<std::int64_t> secondsUntil(StoredStart later) const;

    // YYYY-MM-DD HH:MM:SS; "" unless isDateTime.
    std::string text() const;

    auto operator<=>(const StoredStart&) const = default;

private:
    std::int64_t digits_;
};

}  // namespace vakor
