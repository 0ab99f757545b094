// The installation-wide settings that the general settings page edits: each one's key (also its
// JSON key), its VF_GeneralSetting pointer, its kind, and the label shown when VakorFrameWork
// gives none.
#pragma once

#include <span>
#include <string_view>

#include "server/recorder_settings/setting_primitives.h"

namespace vakor::general_settings {

enum class FieldKind { String, Password, Bool };

struct SettingField {
    std::string_view key;
    std::string_view pointer;
    FieldKind kind;
    std::string_view defaultLabel;
};

// The fields in page order.
std::span<const SettingField> settingFields();

// "string", "password" or "bool", as answers name the kinds.
std::string_view kindName(FieldKind kind);

// Where a kind's value is stored: text and passwords in strValue, flags in intValue.
recorder_settings::SettingColumn columnOf(FieldKind kind);

// What the page shows in a password field in place of a stored password; sent back, it
// leaves the stored one as it is.
inline constexpr std::string_view kPasswordMask = "\u2022\u2022\u2022\u2022\u2022\u2022";

// The pointers of the settings the connection test reads.
inline constexpr std::string_view kArchiveServerNamePointer = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
inline constexpr std::string_view kVakorServerNamePointer = "4a07c1b0-e6f4-4223-9212-528896c228b8";
inline constexpr std::string_view kSqlServerNamePointer = "cde031ae-73eb-4968-932b-df12a345266a";

}  // namespace vakor::general_settings
