// How a browsed row is shown: each column value as JSON, whatever the backend delivered, with
// the values of password columns masked so a stored cipher text never reaches the browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db/value.h"

namespace vakor::maintenance {

inline constexpr std::string_view kSecretMask = "••••••";

// A date-time as "2006-01-02 15:04:05"; 16 bytes as GUID text; other bytes as their text; NULL
// as null; numbers, text and booleans as they are.
nlohmann::ordered_json browseValue(const db::Value& value);

// Whether a column holds secrets: its name contains "pass" in any letter case.
bool isSecretColumn(std::string_view column);

// One row for the answer: browseValue of each value, except that a secret column's value that is
// not NULL and not empty text becomes kSecretMask.
nlohmann::ordered_json browseRow(const std::vector<std::string>& columns, const std::vector<db::Value>& row);

}  // namespace vakor::maintenance
