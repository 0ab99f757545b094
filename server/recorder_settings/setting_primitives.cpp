/*
 * Reads and writes single settings with bound parameters on whichever Execer the caller passes, so
 * inside a transaction all steps belong to it. The two getters are tied to Sequence 1, while
 * upsertRow takes the sequence from its caller. A write tries the UPDATE, then asks masterExists,
 * and only then INSERTs. The statement catalogue uses the same constants and builders as these
 * functions, so it follows a change to their SQL.
 */
#include "server/recorder_settings/setting_primitives.h"

#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {
namespace {

constexpr std::int64_t kInstallationSequence = 1;
constexpr const char* kSettingsTable = "VF_GeneralSetting";

constexpr const char* kStrValueSql = "SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2";
constexpr const char* kIntValueSql = "SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2";
constexpr const char* kMasterSql = "SELECT TOP 1 1 FROM VakorFrameWork WHERE VF_Id = @p1";

// A column name cannot be bound as a parameter, so it is joined into the text; settingColumnName
// limits it to two literals. The numbering (@p1 key, @p2 value, @p3 sequence) must stay equal to
// that of insertSql, because upsertRow passes both the same list.
std::string updateSql(SettingColumn column) {
    return std::string("UPDATE VF_GeneralSetting SET ") + settingColumnName(column) +
           " = @p2 WHERE VFPointer = @p1 AND Sequence = @p3";
}

std::string insertSql(SettingColumn column) {
    return std::string("INSERT INTO VF_GeneralSetting (VFPointer, ") + settingColumnName(column) +
           ", Sequence) VALUES (@p1, @p2, @p3)";
}

}  // namespace

const char* settingColumnName(SettingColumn column) {
    return column == SettingColumn::StrValue ? "strValue" : "intValue";
}

bool generalSettingTableExists(db::Execer& db) { return db::tableExists(db, kSettingsTable); }

Result<std::string> getSettingStr(db::Execer& db, std::string_view pointer) {
    auto row = db.queryRow(kStrValueSql, {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    const db::Value& value = row->values.front();
    // NULL has to be caught before the conversion, so that an unset text is told apart from an
    // empty one.
    if (db::isNull(value)) return Error{"scan strValue: converting NULL to string is unsupported"};
    return trimCopy(db::toString(value));
}

Result<std::int64_t> getSettingInt(db::Execer& db, std::string_view pointer) {
    auto row = db.queryRow(kIntValueSql, {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    return db::toInt(row->values.front());
}

bool masterExists(db::Execer& db, std::string_view pointer) {
    auto rows = db.query(kMasterSql, {db::guidParam(pointer)});
    return rows && !rows->rows.empty();
}

Result<bool> upsertRow(db::Execer& db, std::string_view pointer, std::int64_t sequence, SettingColumn column,
                       const db::Param& value) {
    db::GuidParam key = db::guidParam(pointer);
    auto updated = db.exec(updateSql(column), {key, value, sequence});
    if (!updated) return updated.error();
    // The count is of rows the UPDATE touched: 1 or more means the setting existed and is done, 0
    // leads on to the insert.
    if (*updated > 0) return true;
    // The definition is needed for inserts only; a row that already exists is updated without
    // looking at VakorFrameWork.
    if (!masterExists(db, pointer)) return false;
    auto inserted = db.exec(insertSql(column), {key, value, sequence});
    if (!inserted) return inserted.error();
    return true;
}

std::vector<db::StatementForm> settingStatementForms() {
    const std::string pointer = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
    std::vector<db::StatementForm> forms{
        {"setting text", kStrValueSql, {pointer, kInstallationSequence}},
        {"setting number", kIntValueSql, {pointer, kInstallationSequence}},
        {"setting definition", kMasterSql, {db::guidParam(pointer)}},
    };
    // Each column is paired with a sample of its own type, giving one UPDATE and one INSERT form
    // per column.
    for (auto [column, sample] : {std::pair{SettingColumn::StrValue, db::Param(std::string("text"))},
                                  std::pair{SettingColumn::IntValue, db::Param(std::int64_t{1})}}) {
        std::string name = settingColumnName(column);
        forms.push_back({"update setting " + name, updateSql(column), {db::guidParam(pointer), sample, kInstallationSequence}});
        forms.push_back({"insert setting " + name, insertSql(column), {db::guidParam(pointer), sample, kInstallationSequence}});
    }
    return forms;
}

}  // namespace vakor::recorder_settings
