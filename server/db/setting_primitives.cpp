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
    std::string hex = crypto::hexEncode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

}  // namespace

const char* settingColumnName(SettingColumn column) {
    return column == SettingColumn::StrValue ? "strValue" : "intValue";
}

bool generalSettingTableExists(Execer& db) { return tableExists(db, kSettingsTable); }

Result<std::string> getSettingStr(Execer& db, std::string_view pointer) {
    auto row = db.queryRow("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2",
                           {std::string(pointer), kInstallationSequence});
    if (!row) return row.error();
    const Value& value = row->values.front();
    if (isNull(value)) return Error{"scan strValue: converting NULL to string is unsupported"};
    return trimCopy(toString(value));
}

Result<std::int64_t> getSettingInt(Execer& db, std::string_view pointer) {
    auto row = db.queryRow("SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = @p2",
                           {std::string(pointer), kInstallationSequence});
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
    if (decoded) bytes.replace(0, std::min(decoded->size(), kGuidBytes), decoded->substr(0, kGuidBytes));
    return GuidParam{canonicalGuidText(bytes)};
}

bool masterExists(Execer& db, std::string_view pointer) {
    auto rows = db.query("SELECT TOP 1 1 FROM VakorFrameWork WHERE VF_Id = @p1", {guidParam(pointer)});
    return rows && !rows->rows.empty();
}

Result<bool> upsertRow(Execer& db, std::string_view pointer, std::int64_t sequence, SettingColumn column,
                       const Param& value) {
    GuidParam key = guidParam(pointer);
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

}  // namespace vakor::db
