/*
 * Moves the general settings between the database and the field table. A read collects the
 * pointers of all fields, fetches their labels with one query, then reads the values field by
 * field and remembers the first error instead of stopping there. A save runs its writes in order
 * inside a transaction and gives up at the first that fails. Labels are found by lower-case
 * pointer, so both the map's keys and the lookup go through asciiLower. Nothing is kept between
 * calls.
 */
#include "settings/general/general_store.h"

#include <algorithm>

#include "server/core/strings.h"
#include "server/db/statement.h"
#include "server/db/transaction_scope.h"
#include "server/db/value_helpers.h"
#include "server/recorder_settings/record_settings.h"
#include "server/recorder_settings/setting_primitives.h"

namespace vakor::general_settings {
namespace {

// The TCP port setting of a call-center input (record-keyed by the input's VF_Id).
constexpr std::string_view kLayerTcpPortKey = "8550bf24-628a-424e-b763-570ff662b617";

// The views point into the static field table, so they stay valid after the vector is gone.
std::vector<std::string_view> allPointers() {
    std::vector<std::string_view> pointers;
    for (const SettingField& field : settingFields()) pointers.push_back(field.pointer);
    return pointers;
}

// Starts from the built-in label, which readSettings replaces when the database has a better one.
// firstError is shared by the calls for all fields: an error is stored only while it is empty, so
// later failures do not overwrite the first.
FieldValue readField(db::Execer& db, const SettingField& field, std::optional<Error>& firstError) {
    FieldValue value{&field, std::string(field.defaultLabel), "", false, false};
    auto keep = [&](const Error& error) {
        if (!firstError) firstError = error;
    };
    if (field.kind == FieldKind::Bool) {
        auto stored = recorder_settings::getSettingInt(db, field.pointer);
        // Anything but 0 counts as true.
        if (stored) value.flag = *stored != 0;
        else keep(stored.error());
        // Set even when the read failed: a flag without a row shows as false and still has a
        // value, unlike a text, which then reads as not set.
        value.hasValue = true;
        return value;
    }
    auto stored = recorder_settings::getSettingStr(db, field.pointer);
    if (!stored) {
        keep(stored.error());
        return value;
    }
    // Must come before the move below, which leaves the stored string unspecified. For a password
    // this is the only trace of the stored text that leaves the function.
    value.hasValue = !stored->empty();
    if (field.kind == FieldKind::String) value.text = std::move(*stored);
    return value;
}

}  // namespace

std::map<std::string, std::string> settingLabels(db::Execer& db, std::span<const std::string_view> pointers) {
    std::map<std::string, std::string> labels;
    // Without pointers the statement would end in "IN ()", which standard SQL does not allow.
    if (pointers.empty()) return labels;
    db::Params params;
    for (std::string_view pointer : pointers) params.emplace_back(std::string(pointer));
    std::string sql = "SELECT VF_Id, Data FROM VakorFrameWork WHERE VF_Id IN (" +
                      db::placeholderList(1, pointers.size()) + ")";
    auto rows = db.query(sql, params);
    if (!rows) return labels;
    int idColumn = rows->columnIndex("VF_Id");
    int dataColumn = rows->columnIndex("Data");
    // A negative index means the column is missing, and it must not be used to index a row.
    if (idColumn < 0 || dataColumn < 0) return labels;
    for (const auto& row : rows->rows) {
        const db::Value& data = row[dataColumn];
        // A NULL label gets no entry, while a blank one is stored as "". readSettings falls back
        // to the built-in label in both cases.
        if (db::isNull(data)) continue;
        labels[asciiLower(db::guidFromValue(row[idColumn]))] = trimCopy(db::toString(data));
    }
    return labels;
}

SettingsRead readSettings(db::Execer& db) {
    auto pointers = allPointers();
    auto labels = settingLabels(db, pointers);
    SettingsRead read;
    for (const SettingField& field : settingFields()) {
        FieldValue value = readField(db, field, read.firstError);
        auto label = labels.find(asciiLower(field.pointer));
        if (label != labels.end() && !label->second.empty()) value.label = label->second;
        read.fields.push_back(std::move(value));
    }
    return read;
}

// The lambda fills outcome and failedKey by reference. When the transaction itself fails rather
// than one of its writes, failedKey is still empty, which KeyFailure uses to say that no single
// key is to blame.
SaveOutcome saveSettings(db::Database& db, const std::vector<SettingWrite>& writes) {
    SaveOutcome outcome;
    std::string failedKey;
    Status done = db::inTransaction(db, [&](db::Execer& tx) -> Status {
        for (const SettingWrite& write : writes) {
            // The result has three outcomes: an error ends the transaction, true puts the key in
            // saved, and false puts it in notSaved without stopping the others.
            auto written = recorder_settings::upsertRow(tx, write.pointer, 1, write.column, write.value);
            if (!written) {
                failedKey = write.key;
                return written.error();
            }
            (*written ? outcome.saved : outcome.notSaved).emplace_back(write.key);
        }
        return {};
    });
    // Builds a fresh outcome because the lists may already name keys whose writes were undone: if
    // the second write fails, saved still holds the first key.
    if (!done) return SaveOutcome{{}, {}, KeyFailure{failedKey, done.error()}};
    // The writes come in field order, so sorting can change it: archiveServerName, archivePath
    // becomes archivePath, archiveServerName.
    std::sort(outcome.saved.begin(), outcome.saved.end());
    std::sort(outcome.notSaved.begin(), outcome.notSaved.end());
    return outcome;
}

Result<LayerAddress> readLayerAddress(db::Execer& db, std::string_view layerId) {
    auto row = db.queryRow("SELECT PortType, Port FROM CallCenterPhysicalLayer WHERE VF_Id = @p1",
                           {db::guidParam(layerId)});
    if (!row) return wrap("read layer", row.error());
    return LayerAddress{trimCopy(db::toString(row->get("PortType"))), trimCopy(db::toString(row->get("Port")))};
}

Result<std::int64_t> readLayerTcpPort(db::Execer& db, std::string_view layerId) {
    return recorder_settings::getSettingIntByRecord(db, kLayerTcpPortKey, layerId);
}

Result<std::string> readRecorderServerName(db::Execer& db, std::string_view serverId) {
    auto row = db.queryRow("SELECT ServerName FROM OfflineRecordServers WHERE VF_Id = @p1", {db::guidParam(serverId)});
    if (!row) return wrap("read recorder server", row.error());
    return trimCopy(db::toString(row->values.front()));
}

}  // namespace vakor::general_settings
