#include "server/recorder_settings/setting_primitives.h"

#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {
namespace {

constexpr std::int64_t kInstallationSequence = 1;
constexpr const char* kSettingsTable = "VF_GeneralSetting";

}  // namespace

const char* settingColumnName(SettingColumn column) {
    return column == SettingColumn::StrValue ? "strValue" : "intValue";
}

bool generalSettingTableExists(db::Execer& db) { return db::tableExists(db, kSettingsTable); }

Result<std::string> getSettingStr(db::Execer& db, std::string_view pointer) {
    auto row = db.queryRow("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2",
                           {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    const db::Value& value = row->values.front();
    if (db::isNull(value)) return Error{"scan strValue: converting NULL to string is unsupported"};
    return trimCopy(db::toString(value));
}

Result<std::int64_t> getSettingInt(db::Execer& db, std::string_view pointer) {
    auto row = db.queryRow("SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2",
                           {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    return db::toInt(row->values.front());
}

bool masterExists(db::Execer& db, std::string_view pointer) {
    auto rows = db.query("SELECT TOP 1 1 FROM VakorFrameWork WHERE VF_Id = @p1", {db::guidParam(pointer)});
    return rows && !rows->rows.empty();
}

Result<bool> upsertRow(db::Execer& db, std::string_view pointer, std::int64_t sequence, SettingColumn column,
                       const db::Param& value) {
    db::GuidParam key = db::guidParam(pointer);
    std::string update = std::string("UPDATE VF_GeneralSetting SET ") + settingColumnName(column) +
                         " = @p2 WHERE VFPointer = @p1 AND Sequence = @p3";
    auto updated = db.exec(update, {key, value, sequence});
    if (!updated) return updated.error();
    if (*updated > 0) return true;
    if (!masterExists(db, pointer)) return false;
    std::string insert = std::string("INSERT INTO VF_GeneralSetting (VFPointer, ") + settingColumnName(column) +
                         ", Sequence) VALUES (@p1, @p2, @p3)";
    auto inserted = db.exec(insert, {key, value, sequence});
    if (!inserted) return inserted.error();
    return true;
}

}  // namespace vakor::recorder_settings
