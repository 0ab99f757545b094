/*
 * Reads and writes the IVR settings, which lie in VF_GeneralSetting as one row per key and
 * channel. For the page, readIvrListing lists the channels, loads the stored values into one map
 * and lets settingsOf pick each channel's values from it, so no query runs per channel. The map is
 * keyed by lower-case text, and both the loading and the look-up must fold case the same way.
 * Saves and deletes run inside inTransaction, where returning an error ends the work at the
 * failing key and returning a value reports the outcome.
 */
#include "settings/ivr/ivr_store.h"

#include <functional>

#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/statement.h"
#include "server/db/transaction_scope.h"
#include "server/recorder_settings/record_settings.h"
#include "server/recorder_settings/setting_primitives.h"

namespace vakor::ivr {
namespace {

using recorder_settings::SettingColumn;

// Goes with both dial settings when they are written; they are stored by key and sequence, not by
// a channel's record.
constexpr std::int64_t kDialSequence = 1;

// The sort columns are not selected: the rows arrive in page order and the reading loop keeps it.
constexpr const char* kChannelsSql =
    "SELECT VF_Id, ChannelID, Name FROM OfflineChannel ORDER BY RecordServerID, CardID, ChannelNum";
// The LEFT JOIN keeps a card whose server is unknown; its ServerName is NULL and is read as an
// empty string.
constexpr const char* kCardsSql =
    "SELECT c.VF_Id, c.CardID, c.CardNum, s.ServerName FROM OfflineCard c "
    "LEFT JOIN OfflineRecordServers s ON s.ServerID = c.RecordServerID ORDER BY c.RecordServerID, c.CardID";
// Matches the row key VF_Id, not ChannelID, because the settings are tied to the channel through
// that key.
constexpr const char* kChannelExistsSql = "SELECT TOP 1 1 FROM OfflineChannel WHERE VF_Id = @p1";

// One placeholder per entry of kIvrKeys, numbered from @p1, so the caller must bind exactly one
// parameter per entry. There is no condition on the record: the rows of all channels come back
// together.
std::string settingsSql() {
    return "SELECT VFPointer, RecordIdPointer, intValue, strValue, Sequence FROM VF_GeneralSetting WHERE VFPointer IN (" +
           db::placeholderList(1, kIvrKeys.size()) + ")";
}

// The write order of the IVR service (not the order of the key list).
constexpr const char* kWriteOrder[] = {"scheduling_to_call", "last_number", "pre_call_numbers",
                                       "call_numbers",       "time_between_2_calls", "time_before_onhook",
                                       "loop",               "active",            "order_for_call_number"};

// Compares by content, not by address. The reference points into the static table, so it stays
// valid after the call. The names passed in are literals in this code, so a throw means that a
// literal and the table disagree.
const IvrKey& keyNamed(std::string_view name) {
    for (const IvrKey& key : kIvrKeys) {
        if (name == key.name) return key;
    }
    throw std::logic_error("unknown IVR key");
}

// Folds the case of the key but not of the record, which the caller must pass in lower case as
// settingsOf does. The pointer refers to an entry inside the map and is valid only while that
// entry exists.
const StoredValue* find(const SettingsByRecord& stored, const char* key, const std::string& record) {
    auto found = stored.find({asciiLower(key), record});
    return found == stored.end() ? nullptr : &found->second;
}

std::string strAt(const SettingsByRecord& stored, const char* name, const std::string& record) {
    const StoredValue* value = find(stored, keyNamed(name).pointer, record);
    return value ? value->text : std::string();
}

// A missing row and a stored 0 look the same here. Where the difference matters, as for
// has_settings, settingsOf calls find itself.
std::int64_t intAt(const SettingsByRecord& stored, const char* name, const std::string& record) {
    const StoredValue* value = find(stored, keyNamed(name).pointer, record);
    return value ? value->integer : 0;
}

// The value a save writes for the key, as the IVR service expects it.
db::Param valueToWrite(std::string_view name, const IvrChannelSettings& s) {
    if (name == "scheduling_to_call") return db::Param(s.schedulingToCall);
    // Trimming only decides whether the number is blank: "  " is stored as "-", while " 12 " keeps
    // its spaces.
    if (name == "last_number") return db::Param(trimCopy(s.lastNumber).empty() ? std::string("-") : s.lastNumber);
    if (name == "pre_call_numbers") return db::Param(s.preCallNumbers);
    if (name == "call_numbers") return db::Param(s.callNumbers);
    if (name == "time_between_2_calls") return db::Param(s.timeBetween2Calls);
    if (name == "time_before_onhook") return db::Param(s.timeBeforeOnhook);
    if (name == "loop") return db::Param(std::int64_t{s.loop ? 1 : 0});
    if (name == "active") return db::Param(std::int64_t{s.active ? 1 : 0});
    // Any name not matched above ends here, so a key added to kWriteOrder needs its own branch, or
    // it would be saved with the order's value.
    return db::Param(std::int64_t{s.orderForCallNumber != 0 ? 1 : 0});
}

// A dial setting; one that is not set, or cannot be read, shows as "".
std::string dialSetting(db::Execer& db, const char* pointer) {
    // A failed read is dropped on purpose of the listing: the page still opens, with this field
    // blank.
    auto value = recorder_settings::getSettingStr(db, pointer);
    return value ? *value : std::string();
}

}  // namespace

bool ivrTablesExist(db::Execer& db) {
    return db::tableExists(db, "OfflineChannel") && db::tableExists(db, "VF_GeneralSetting");
}

Result<std::vector<IvrChannel>> ivrChannels(db::Execer& db) {
    auto rows = db.query(kChannelsSql);
    if (!rows) return wrap("list channels", rows.error());
    std::vector<IvrChannel> channels;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        IvrChannel c;
        db::RowScanner scanner;
        scanner.custom("VF_Id", db::guidText(c.id)).custom("ChannelID", db::nullInt(c.channelId)).custom("Name", db::textOrEmpty(c.name));
        // A row that cannot be scanned is skipped, so the list can be shorter than the result set;
        // only a failed query is an error.
        if (!scanner.scan(*rows, i)) continue;
        channels.push_back(std::move(c));
    }
    return channels;
}

SettingsByRecord ivrSettingsByRecord(db::Execer& db) {
    db::Params params;
    // Built from the same table as the placeholders in settingsSql, which keeps the two counts
    // equal.
    for (const IvrKey& key : kIvrKeys) params.push_back(db::guidParam(key.pointer));
    SettingsByRecord stored;
    auto rows = db.query(settingsSql(), params);
    if (!rows) {
        logWrite(LogLevel::Warn, "IVR_SETTINGS | %s", rows.error().message.c_str());
        return stored;
    }
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        std::string key;
        std::string record;
        StoredValue value;
        db::NullInt64 integer;
        db::NullInt64 sequence;
        db::RowScanner scanner;
        scanner.custom("VFPointer", db::guidText(key))
            .custom("RecordIdPointer",
                    [&record](const db::Value& v) -> Status {
                        // A NULL record becomes an empty string instead of failing the scan; the
                        // check after the scan then drops the row, since it belongs to no channel.
                        record = db::isNull(v) ? std::string() : db::guidFromValue(v);
                        return {};
                    })
            .custom("intValue", db::nullInt(integer))
            .custom("strValue", db::textOrEmpty(value.text))
            .custom("Sequence", db::nullInt(sequence));
        if (!scanner.scan(*rows, i) || record.empty() || !sequence.Valid) continue;
        // Both value columns are kept without looking at the key's declared column; the reader
        // picks the text or the integer by calling strAt or intAt. A NULL integer counts as 0.
        value.integer = integer.Valid ? integer.Int64 : 0;
        value.sequence = sequence.Int64;
        // Assignment through the index replaces an earlier entry of the same pair, where an insert
        // would have kept the first one.
        stored[{asciiLower(key), asciiLower(record)}] = std::move(value);
    }
    return stored;
}

IvrChannelSettings settingsOf(const SettingsByRecord& stored, const std::string& channelId) {
    // Folded once here because the map's record part is lower case; an upper-case VF_Id would
    // otherwise find nothing.
    std::string record = asciiLower(channelId);
    IvrChannelSettings s;
    s.schedulingToCall = strAt(stored, "scheduling_to_call", record);
    s.timeBetween2Calls = intAt(stored, "time_between_2_calls", record);
    s.timeBeforeOnhook = intAt(stored, "time_before_onhook", record);
    s.loop = intAt(stored, "loop", record) != 0;
    s.active = intAt(stored, "active", record) != 0;
    s.lastNumber = strAt(stored, "last_number", record);
    s.preCallNumbers = strAt(stored, "pre_call_numbers", record);
    s.callNumbers = strAt(stored, "call_numbers", record);
    s.orderForCallNumber = intAt(stored, "order_for_call_number", record);
    // An active row left with Sequence 0 is a leftover the IVR service ignores.
    const StoredValue* active = find(stored, keyNamed("active").pointer, record);
    // The row's sequence counts, not its value: active stored as 0 with Sequence 1 gives true,
    // while Sequence 0 with no texts gives false. A stored "-" as last number is not empty and
    // gives true. The two times, the loop flag and the order are left out, so a channel holding
    // just a time of 30 reports false.
    s.hasSettings = (active && active->sequence != 0) || !s.schedulingToCall.empty() || !s.callNumbers.empty() ||
                    !s.preCallNumbers.empty() || !s.lastNumber.empty();
    return s;
}

std::vector<IvrCard> ivrCards(db::Execer& db) {
    std::vector<IvrCard> cards;
    // Checked before the query because the join needs both tables. Cards are optional for the
    // page, so the listing goes on without them.
    if (!db::tableExists(db, "OfflineCard") || !db::tableExists(db, "OfflineRecordServers")) return cards;
    auto rows = db.query(kCardsSql);
    if (!rows) return cards;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        IvrCard c;
        db::RowScanner scanner;
        scanner.custom("VF_Id", db::guidText(c.id))
            .custom("CardID", db::nullInt(c.cardId))
            .custom("CardNum", db::textOrEmpty(c.cardNum))
            .custom("ServerName", db::textOrEmpty(c.server));
        if (!scanner.scan(*rows, i)) continue;
        cards.push_back(std::move(c));
    }
    return cards;
}

Result<IvrListing> readIvrListing(db::Execer& db) {
    auto channels = ivrChannels(db);
    // The one failure passed on to the caller; the settings, cards and dial values that follow
    // fall back to empty.
    if (!channels) return channels.error();
    IvrListing listing;
    listing.channels = std::move(*channels);
    SettingsByRecord stored = ivrSettingsByRecord(db);
    for (IvrChannel& channel : listing.channels) channel.settings = settingsOf(stored, channel.id);
    listing.cards = ivrCards(db);
    listing.dialLineAccess = dialSetting(db, kDialLineAccessKey);
    listing.dialCardNum = dialSetting(db, kDialCardNumKey);
    return listing;
}

Result<ChannelSave> saveChannelSettings(db::Database& db, std::string_view channelId, const IvrChannelSettings& settings) {
    return db::inTransaction<ChannelSave>(db, [&](db::Execer& tx) -> Result<ChannelSave> {
        ChannelSave save;
        // A failed look-up counts as no channel, as a missing one does.
        auto exists = tx.query(kChannelExistsSql, {db::guidParam(channelId)});
        // An unknown channel is reported as a value with found false, not as an error, and before
        // the first write, so no settings rows appear for a key without a channel.
        if (!exists || exists->rows.empty()) {
            save.found = false;
            return save;
        }
        for (const char* name : kWriteOrder) {
            const IvrKey& key = keyNamed(name);
            // Three outcomes: an error ends the save, false means the key was not written and its
            // name is collected, and true means it was written. A collected name does not stop the
            // keys after it.
            auto written = recorder_settings::upsertByRecord(tx, key.pointer, channelId, key.column, valueToWrite(name, settings));
            if (!written) return written.error();
            if (!*written) save.notSaved.emplace_back(name);
        }
        return save;
    });
}

Result<std::int64_t> deleteChannelSettings(db::Database& db, std::string_view channelId, std::string& failedKey) {
    return db::inTransaction<std::int64_t>(db, [&](db::Execer& tx) -> Result<std::int64_t> {
        std::int64_t total = 0;
        // There is no look-up of the channel first, so an unknown one gives a total of 0 if the
        // deletes succeed.
        for (const IvrKey& key : kIvrKeys) {
            auto removed = recorder_settings::deleteSettingByRecord(tx, key.pointer, channelId);
            if (!removed) {
                // Set before the error is returned, since the error itself is passed on unchanged;
                // on success the caller's string is left as it was.
                failedKey = key.name;
                return removed.error();
            }
            total += *removed;
        }
        return total;
    });
}

Result<std::vector<std::string>> saveDialInfo(db::Database& db, const DialInfo& sent, std::string& failedStep) {
    using NotSaved = std::vector<std::string>;
    return db::inTransaction<NotSaved>(db, [&](db::Execer& tx) -> Result<NotSaved> {
        NotSaved notSaved;
        struct Step {
            // Refers to the caller's optional without copying it, which holds because sent
            // outlives this call.
            const std::optional<std::string>& value;
            const char* pointer;
            const char* name;
            const char* step;
        };
        // The array order is the write order. Each entry has two labels: name goes into the list
        // of unwritten settings, step into failedStep, and they differ in spelling.
        const Step steps[] = {{sent.cardNum, kDialCardNumKey, "card_num", "cardnum"},
                              {sent.lineAccess, kDialLineAccessKey, "line_access", "lineaccess"}};
        for (const Step& step : steps) {
            // Absent and empty are different: an absent value leaves the stored one alone, while
            // an empty or blank one is written as an empty string.
            if (!step.value) continue;
            auto written = recorder_settings::upsertRow(tx, step.pointer, kDialSequence, SettingColumn::StrValue,
                                                        db::Param(trimCopy(*step.value)));
            if (!written) {
                failedStep = step.step;
                return written.error();
            }
            if (!*written) notSaved.emplace_back(step.name);
        }
        return notSaved;
    });
}

}  // namespace vakor::ivr
