// The text form of a date-time, "YYYY-MM-DD HH:MM:SS" with an optional fraction of up to nine
// digits, as the embedded engine stores DATETIME columns and SQL Server prints them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/db/value.h"

namespace vakor::db {

// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS[.fraction]", with "T" allowed
// in place of the space. Checks the calendar (days of the month, leap years) and the clock.
std::optional<DateTime> parseDateTimeText(std::string_view text);

// "YYYY-MM-DD HH:MM:SS", and the fraction when asked for and not zero (trailing zeros removed).
std::string formatDateTimeText(const DateTime& value, bool withFraction);

}  // namespace vakor::db
