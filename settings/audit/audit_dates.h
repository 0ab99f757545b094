// The dates of the audit page: a filter's day as the page sends it, and an entry's time as the
// page shows it.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/civil_date.h"

namespace vakor::audit_settings {

// "YYYY-MM-DD" or "YYYY/MM/DD": a year below 1700 is a Jalali year, converted to its Gregorian
// day; otherwise the Gregorian day itself. nullopt for text that is no real day of its calendar.
std::optional<CivilDate> parseFilterDate(std::string_view text);

// The instant in the server's local time as the Jalali "YYYY/MM/DD HH:MM:SS".
std::string localJalaliTime(std::time_t instant);

}  // namespace vakor::audit_settings
