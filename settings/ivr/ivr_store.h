// Every statement of the IVR area: the channels of OfflineChannel with their IVR settings (rows
// of VF_GeneralSetting keyed by the channel's VF_Id), the cards, and the two installation-wide
// dial settings. Each change runs all its statements in one transaction, so the IVR service
// never finds a channel half-configured (say active with no schedule) after a failed request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "settings/ivr/ivr_records.h"

namespace vakor::ivr {

// Whether OfflineChannel and VF_GeneralSetting both exist.
bool ivrTablesExist(db::Execer& db);

// Every channel ordered by server, card and number, settings left empty. Unreadable rows are
// left out.
Result<std::vector<IvrChannel>> ivrChannels(db::Execer& db);

// One stored IVR value of a channel.
struct StoredValue {
    std::string text;
    std::int64_t integer = 0;
    std::int64_t sequence = 0;
};
// (key as lower-case GUID text, record as lower-case GUID text) → value.
using SettingsByRecord = std::map<std::pair<std::string, std::string>, StoredValue>;

// Every IVR value of every channel in one query. Rows without a record, and rows that cannot be
// read (a NULL Sequence), are left out; of two rows of one pair the one read last counts. A
// failed query is logged and gives an empty map.
SettingsByRecord ivrSettingsByRecord(db::Execer& db);

// The channel's settings from the map, has_settings included.
IvrChannelSettings settingsOf(const SettingsByRecord& stored, const std::string& channelId);

// The cards with their server's name; empty when OfflineCard or OfflineRecordServers is missing
// or cannot be read.
std::vector<IvrCard> ivrCards(db::Execer& db);

struct IvrListing {
    std::vector<IvrChannel> channels;
    std::vector<IvrCard> cards;
    std::string dialLineAccess;
    std::string dialCardNum;
};

// What the IVR page shows, in a fixed number of queries whatever the number of channels. Fails
// only when the channels cannot be listed.
Result<IvrListing> readIvrListing(db::Execer& db);

struct ChannelSave {
    bool found = true;                  // false: no channel has the key; nothing was written
    std::vector<std::string> notSaved;  // keys VakorFrameWork does not define: not written
};

// Writes the nine settings of the channel in one transaction, in the IVR service's write order;
// a blank last number is stored as "-" and any order other than 0 as 1. Texts are stored as sent.
Result<ChannelSave> saveChannelSettings(db::Database& db, std::string_view channelId, const IvrChannelSettings& settings);

// Removes the channel's nine settings in one transaction; gives the rows removed. On failure
// `failedKey` names the key whose delete failed.
Result<std::int64_t> deleteChannelSettings(db::Database& db, std::string_view channelId, std::string& failedKey);

struct DialInfo {
    std::optional<std::string> lineAccess;  // absent: not changed
    std::optional<std::string> cardNum;
};

// Writes the sent dial settings, trimmed, card number first, in one transaction. Gives the
// names ("card_num", "line_access") VakorFrameWork does not define, which were not written. On
// failure `failedStep` is "cardnum" or "lineaccess".
Result<std::vector<std::string>> saveDialInfo(db::Database& db, const DialInfo& sent, std::string& failedStep);

}  // namespace vakor::ivr
