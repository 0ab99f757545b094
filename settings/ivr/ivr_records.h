// The records of the IVR area: a channel's automatic outgoing-call settings (nine record-keyed
// settings of the channel's OfflineChannel row), the channels and cards the page lists, and the
// keys that name the settings in VF_GeneralSetting.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/value_helpers.h"
#include "server/recorder_settings/setting_primitives.h"

namespace vakor::ivr {

// One IVR setting: its name in the API, its key (VFPointer) and its value column.
struct IvrKey {
    const char* name;
    const char* pointer;
    recorder_settings::SettingColumn column;
};

// The nine keys in the IVR service's own order; reads, deletes and the bulk query use it.
extern const std::array<IvrKey, 9> kIvrKeys;

// The installation-wide dial settings (Sequence 1, strValue).
constexpr const char* kDialLineAccessKey = "1cf2abf0-cdba-4057-9bef-c0743075a3cd";
constexpr const char* kDialCardNumKey = "5030f9db-147e-4dc9-8b04-cf9f37fcea4f";

struct IvrChannelSettings {
    std::string schedulingToCall;  // "08:00-12:00;14:00-18:00"
    std::int64_t timeBetween2Calls = 0;
    std::int64_t timeBeforeOnhook = 0;
    bool loop = false;
    bool active = false;
    std::string lastNumber;
    std::string preCallNumbers;
    std::string callNumbers;
    std::int64_t orderForCallNumber = 0;  // 0 by number, 1 by prefix
    bool hasSettings = false;             // answers only
};

struct IvrChannel {
    std::string id;
    db::NullInt64 channelId;
    std::string name;
    IvrChannelSettings settings;
};

struct IvrCard {
    std::string id;
    db::NullInt64 cardId;
    std::string cardNum;
    std::string server;  // "" when no recorder server has the card's RecordServerID
};

void to_json(nlohmann::ordered_json& json, const IvrChannelSettings& settings);
void to_json(nlohmann::ordered_json& json, const IvrChannel& channel);
void to_json(nlohmann::ordered_json& json, const IvrCard& card);

// The settings of a save request: every absent (or null) member counts as empty, 0 or false; a
// member of another type makes the request unreadable.
Result<IvrChannelSettings> readChannelSettings(const nlohmann::json& settings);

}  // namespace vakor::ivr
