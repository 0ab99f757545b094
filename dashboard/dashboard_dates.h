// The dates of the dashboard: the range a request names, how finely its series is cut, the keys
// of that series, and the two weeks the drop alerts compare. All of it is calendar arithmetic on
// civil dates: a day is one calendar day and has 24 hour keys, whatever the server's zone does to
// its clock that day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/civil_date.h"

namespace vakor::dashboard {

// The longest range served, in days between the two dates (five years).
inline constexpr std::int64_t kMaxSpanDays = 1830;
// Weekdays are counted only over ranges up to this span.
inline constexpr std::int64_t kMaxWeekdaySpanDays = 400;

// dashboardDateRe "^\d{4}-\d{2}-\d{2}$" with ASCII digits, and a date that exists.
std::optional<CivilDate> parseDashboardDate(std::string_view text);

// "YYYY-MM-DD", and the eight digits yyyyMMdd the stored start begins with.
std::string isoDate(CivilDate date);
std::int64_t dateDigits(CivilDate date);
// The date of eight digits yyyyMMdd, when they name a real date.
std::optional<CivilDate> dateFromDigits(std::int64_t digits);

// The date of a day as the statements cut it from the stored start: its first eight characters
// as yyyyMMdd, when there are eight and they name a real date.
std::optional<CivilDate> dateFromDayText(std::string_view text);

// Days from `from` to `to` (to − from).
std::int64_t spanDays(CivilDate from, CivilDate to);

// "hour" for ranges of up to 2 calendar days, "day" up to 92, "month" up to 1830, "year" beyond.
std::string dashboardGranularity(CivilDate from, CivilDate to);

// The series' keys in order: yyyyMMddHH for every hour of every day, yyyyMMdd for every day,
// yyyyMM for every month touched, yyyy for every year touched (any other granularity is "year").
std::vector<std::string> dashboardBucketKeys(std::string_view granularity, CivilDate from, CivilDate to);

// 0 = Saturday, 1 = Sunday ... 6 = Friday.
int weekdayIndex(CivilDate date);

// The two weeks the drop alerts compare: the last seven days with today, and the seven before.
struct AlertWindows {
    CivilDate prevFrom, prevTo, recentFrom, recentTo;
};
AlertWindows alertWindows(CivilDate today);

// Today in the server's local time zone.
CivilDate localToday();

}  // namespace vakor::dashboard
