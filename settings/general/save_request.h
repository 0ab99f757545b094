// A general settings save, from the request body to the values to write. Everything that can
// fail before the database is touched (a member of the wrong type, a password that cannot be
// encrypted) fails here, so that a save never stops halfway for such a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/value.h"
#include "server/recorder_settings/setting_primitives.h"
#include "settings/general/setting_fields.h"

namespace vakor::general_settings {

// One setting a request sends: text for the string and password kinds, a flag for bool.
struct SentValue {
    const SettingField* field = nullptr;
    std::string text;
    bool flag = false;
};

// The members of a save request that are present, in field order. An absent or null member is
// left untouched; nullopt when a member has another type than its kind's.
std::optional<std::vector<SentValue>> readSaveRequest(const nlohmann::json& body);

// One value to store under Sequence 1.
struct SettingWrite {
    std::string_view key;
    std::string_view pointer;
    recorder_settings::SettingColumn column;
    db::Param value;
};

// The key at which a save stopped (empty when no single key is to blame) and why.
struct KeyFailure {
    std::string key;
    Error cause;
};

struct PreparedWrites {
    std::vector<SettingWrite> writes;
    std::optional<KeyFailure> failure;  // set: nothing may be written
};

// What the sent values write: a text trimmed (also when that leaves it empty); a flag as 1 or
// 0; a password trimmed and then left out when empty or the mask, otherwise stored as its
// stored-secret cipher text. Passwords are never written in the clear.
PreparedWrites prepareWrites(const std::vector<SentValue>& sent);

}  // namespace vakor::general_settings
