/*
 * Does the dashboard's calendar arithmetic. Dates arrive as text or digits, are accepted only when
 * they name a real day, and are then moved and compared as day numbers, which makes month ends and
 * leap years fall out by themselves. The granularity chosen for a range decides which keys its
 * series gets, so the two functions must agree on the granularity names.
 */
#include "dashboard/dashboard_dates.h"

#include <cstdio>
#include <ctime>

namespace vakor::dashboard {
namespace {

// Compared with calendar days counting both ends, not with the difference spanDays gives.
constexpr std::int64_t kMaxHourDays = 2;
constexpr std::int64_t kMaxDayDays = 92;
constexpr int kAlertWindowDays = 7;

// Does no bounds check: the caller must have made sure that text holds from + count characters.
// Signs and spaces are refused like any other non-digit.
std::optional<int> digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

CivilDate addDays(CivilDate date, std::int64_t days) { return civilFromDays(daysFromCivil(date) + days); }

std::string digitsText(std::int64_t value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

}  // namespace

std::optional<CivilDate> parseDashboardDate(std::string_view text) {
    // The length is checked first, so that the indexing here and in digitsAt stays inside the
    // text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (!year || !month || !day) return std::nullopt;
    CivilDate date{*year, *month, *day};
    if (!isCalendarDate(date)) return std::nullopt;
    return date;
}

std::string isoDate(CivilDate date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

std::int64_t dateDigits(CivilDate date) {
    return (static_cast<std::int64_t>(date.year) * 100 + date.month) * 100 + date.day;
}

std::optional<CivilDate> dateFromDigits(std::int64_t digits) {
    // The upper bound keeps the year to four digits and the casts below within int.
    if (digits < 0 || digits > 99991231) return std::nullopt;
    CivilDate date{static_cast<int>(digits / 10000), static_cast<int>(digits / 100 % 100), static_cast<int>(digits % 100)};
    if (!isCalendarDate(date)) return std::nullopt;
    return date;
}

std::optional<CivilDate> dateFromDayText(std::string_view text) {
    // Longer text is accepted and its tail ignored: "2024032014" reads as 20 March 2024.
    if (text.size() < 8) return std::nullopt;
    auto year = digitsAt(text, 0, 4), month = digitsAt(text, 4, 2), day = digitsAt(text, 6, 2);
    if (!year || !month || !day) return std::nullopt;
    CivilDate date{*year, *month, *day};
    if (!isCalendarDate(date)) return std::nullopt;
    return date;
}

std::int64_t spanDays(CivilDate from, CivilDate to) { return daysFromCivil(to) - daysFromCivil(from); }

std::string dashboardGranularity(CivilDate from, CivilDate to) {
    // Both ends count, so a range from a day to itself is one day. A span of kMaxSpanDays is 1831
    // days here and falls to "year".
    std::int64_t days = spanDays(from, to) + 1;
    if (days <= kMaxHourDays) return "hour";
    if (days <= kMaxDayDays) return "day";
    if (days <= kMaxSpanDays) return "month";
    return "year";
}

std::vector<std::string> dashboardBucketKeys(std::string_view granularity, CivilDate from, CivilDate to) {
    std::vector<std::string> keys;
    if (granularity == "hour" || granularity == "day") {
        for (std::int64_t day = daysFromCivil(from); day <= daysFromCivil(to); ++day) {
            std::string date = digitsText(dateDigits(civilFromDays(day)), 8);
            if (granularity == "day") {
                keys.push_back(date);
                continue;
            }
            for (int hour = 0; hour < 24; ++hour) keys.push_back(date + digitsText(hour, 2));
        }
    } else if (granularity == "month") {
        // Months are numbered through from year 0, which carries the loop over a year end:
        // December 2023 is 2023 * 12 + 11 = 24287, and 24287 / 12 and 24287 % 12 + 1 give back
        // 2023 and 12.
        for (std::int64_t month = from.year * 12LL + from.month - 1; month <= to.year * 12LL + to.month - 1; ++month) {
            keys.push_back(digitsText(month / 12, 4) + digitsText(month % 12 + 1, 2));
        }
    } else {
        for (int year = from.year; year <= to.year; ++year) keys.push_back(digitsText(year, 4));
    }
    return keys;
}

int weekdayIndex(CivilDate date) { return iranianWeekday(daysFromCivil(date)); }

AlertWindows alertWindows(CivilDate today) {
    AlertWindows windows;
    windows.recentTo = today;
    // Six days back, because today is one of the seven. For 2024-03-20 the recent week starts on
    // the 14th and the previous one runs from the 7th to the 13th, with no gap or overlap.
    windows.recentFrom = addDays(today, -(kAlertWindowDays - 1));
    windows.prevTo = addDays(windows.recentFrom, -1);
    windows.prevFrom = addDays(windows.recentFrom, -kAlertWindowDays);
    return windows;
}

CivilDate localToday() { return localDateAt(std::time(nullptr)); }

}  // namespace vakor::dashboard
