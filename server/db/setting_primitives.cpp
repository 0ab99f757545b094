/*
 * Reads and writes rows of the VF_GeneralSetting table, each addressed by a pointer and a sequence
 * number. The getters read the row with sequence 1, while a write takes its sequence from the
 * caller. A write updates first and inserts only when nothing was updated and VakorFrameWork has a
 * row with that id. Pointers used in writes and in that check pass through guidParam, which brings
 * any text to one fixed GUID form.
 */
#include "server/db/setting_primitives.h"

#include "server/config/crypto.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

constexpr std::int64_t kInstallationSequence = 1;
constexpr std::size_t kGuidBytes = 16;
constexpr const char* kSettingsTable = "VF_GeneralSetting";

// The 8-4-4-4-12 text of 16 bytes taken in the order written.
std::string canonicalGuidText(const std::string& bytes) {
    // Needs all 16 bytes: they give 32 hex digits, and the last group starts at digit 20.
    std::string hex = crypto::hexEncode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

constexpr const char* kStrValueSql = "SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2";
constexpr const char* kIntValueSql = "SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2";
constexpr const char* kMasterSql = "SELECT TOP 1 1 FROM VakorFrameWork WHERE VF_Id = @p1";

// The column name is joined into the text because a parameter can't stand for a name; it is one of
// two fixed strings, never caller input.
std::string updateSql(SettingColumn column) {
    return std::string("UPDATE VF_GeneralSetting SET ") + settingColumnName(column) +
           " = @p2 WHERE VFPointer = @p1 AND Sequence = @p3";
}

// Numbers the parameters as updateSql does (pointer, value, sequence), so upsertRow passes the
// same list to both.
std::string insertSql(SettingColumn column) {
    return std::string("INSERT INTO VF_GeneralSetting (VFPointer, ") + settingColumnName(column) +
           ", Sequence) VALUES (@p1, @p2, @p3)";
}

}  // namespace

const char* settingColumnName(SettingColumn column) {
    return column == SettingColumn::StrValue ? "strValue" : "intValue";
}

bool generalSettingTableExists(Execer& db) { return tableExists(db, kSettingsTable); }

Result<std::string> getSettingStr(Execer& db, std::string_view pointer) {
    auto row = db.queryRow(kStrValueSql, {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    const Value& value = row->values.front();
    // A NULL is reported as an error, so callers can tell it from an empty text.
    if (isNull(value)) return Error{"scan strValue: converting NULL to string is unsupported"};
    return trimCopy(toString(value));
}

Result<std::int64_t> getSettingInt(Execer& db, std::string_view pointer) {
    auto row = db.queryRow(kIntValueSql, {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    return toInt(row->values.front());
}

GuidParam guidParam(std::string_view text) {
    std::string hex;
    for (char c : trim(text)) {
        if (c != '-') hex += c;
    }
    std::string bytes(kGuidBytes, '\0');
    auto decoded = crypto::hexDecode(hex);
    // Overwrites the front of 16 zero bytes, so the result keeps its length: two decoded bytes are
    // followed by 14 zeros, bytes past the sixteenth are dropped, and text that doesn't decode
    // leaves only zeros.
    if (decoded) bytes.replace(0, std::min(decoded->size(), kGuidBytes), decoded->substr(0, kGuidBytes));
    return GuidParam{canonicalGuidText(bytes)};
}

// A failed query also gives false, so upsertRow then reports false rather than an error.
bool masterExists(Execer& db, std::string_view pointer) {
    auto rows = db.query(kMasterSql, {guidParam(pointer)});
    return rows && !rows->rows.empty();
}

// Gives true once a row was updated or inserted, false when no row existed and masterExists found
// no master, and an error when the update or insert fails.
Result<bool> upsertRow(Execer& db, std::string_view pointer, std::int64_t sequence, SettingColumn column,
                       const Param& value) {
    GuidParam key = guidParam(pointer);
    auto updated = db.exec(updateSql(column), {key, value, sequence});
    if (!updated) return updated.error();
    if (*updated > 0) return true;
    if (!masterExists(db, pointer)) return false;
    auto inserted = db.exec(insertSql(column), {key, value, sequence});
    if (!inserted) return inserted.error();
    return true;
}

// Lists the statements above with sample parameters of the same kinds as the real calls: plain
// text pointers for the two reads, GuidParam for the rest. A new statement here needs its own
// entry.
std::vector<StatementForm> settingStatementForms() {
    const std::string pointer = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
    std::vector<StatementForm> forms{
        {"setting text", kStrValueSql, {pointer, kInstallationSequence}},
        {"setting number", kIntValueSql, {pointer, kInstallationSequence}},
        {"setting definition", kMasterSql, {guidParam(pointer)}},
    };
    for (auto [column, sample] : {std::pair{SettingColumn::StrValue, Param(std::string("text"))},
                                  std::pair{SettingColumn::IntValue, Param(std::int64_t{1})}}) {
        std::string name = settingColumnName(column);
        forms.push_back({"update setting " + name, updateSql(column), {guidParam(pointer), sample, kInstallationSequence}});
        forms.push_back({"insert setting " + name, insertSql(column), {guidParam(pointer), sample, kInstallationSequence}});
    }
    return forms;
}

}  // namespace vakor::db
