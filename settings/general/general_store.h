// Every statement of the general settings area: the settings' labels and values, the save, and
// what the connection test reads about recorder servers and call-center inputs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "settings/general/save_request.h"
#include "settings/general/setting_fields.h"

namespace vakor::general_settings {

// The labels VakorFrameWork gives the pointers, by lower-case pointer text, trimmed. One query;
// a failing query gives no labels, and a row whose label cannot be read is left out.
std::map<std::string, std::string> settingLabels(db::Execer& db, std::span<const std::string_view> pointers);

// One setting as the page sees it. A password's stored text never leaves the store: only
// whether one is set.
struct FieldValue {
    const SettingField* field = nullptr;
    std::string label;  // VakorFrameWork's, or the built-in one when that is empty
    std::string text;   // string kind only
    bool flag = false;  // bool kind only
    bool hasValue = false;
};

struct SettingsRead {
    std::vector<FieldValue> fields;  // every field, in field order
    std::optional<Error> firstError;  // the first read that failed; its field reads as false or empty
};

// Reads every field's label and value. The settings table must exist.
SettingsRead readSettings(db::Execer& db);

struct SaveOutcome {
    std::vector<std::string> saved;     // sorted
    std::vector<std::string> notSaved;  // sorted: keys VakorFrameWork does not define and no row holds
    std::optional<KeyFailure> failure;  // set: nothing was written
};

// Writes every value in one transaction: all of them, or none when one fails.
SaveOutcome saveSettings(db::Database& db, const std::vector<SettingWrite>& writes);

// What the connection test reads about a call-center input.
struct LayerAddress {
    std::string portType;  // trimmed
    std::string port;      // trimmed: the exchange's address for a TCP input
};
Result<LayerAddress> readLayerAddress(db::Execer& db, std::string_view layerId);
// The TCP port setting of a call-center input; an error when it has none.
Result<std::int64_t> readLayerTcpPort(db::Execer& db, std::string_view layerId);
// A recorder server's name, trimmed; empty when NULL. An error when there is no such server.
Result<std::string> readRecorderServerName(db::Execer& db, std::string_view serverId);

}  // namespace vakor::general_settings
