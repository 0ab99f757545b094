#include "server/recorder_settings/record_settings.h"

#include <array>
#include <chrono>
#include <functional>
#include <mutex>

#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {
namespace {

constexpr std::int64_t kRecordSequence = 1;
constexpr const char* kStrSql = "SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2";
constexpr const char* kIntSql = "SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2";
constexpr const char* kDeleteSql = "DELETE FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2";

std::string updateSql(SettingColumn column) {
    return std::string("UPDATE VF_GeneralSetting SET ") + settingColumnName(column) +
           " = @p3 WHERE VFPointer = @p1 AND RecordIdPointer = @p2";
}

std::string insertSql(SettingColumn column) {
    return std::string("INSERT INTO VF_GeneralSetting (VFPointer, ") + settingColumnName(column) +
           ", RecordIdPointer, Sequence) VALUES (@p1, @p2, @p3, @p4)";
}

// The update-then-insert of one (key, record) is one step for this process: a lock per pair,
// striped over a fixed set so the set never grows. Two pairs may share a stripe; they then only
// wait for each other a moment longer.
// The wait is bounded: a writer that holds a stripe while the database makes it wait for
// another transaction which wants the same stripe must not hang both for good.
constexpr std::size_t kLockStripes = 64;
constexpr std::chrono::seconds kLockWait{15};

std::timed_mutex& pairLock(const db::GuidParam& key, const db::GuidParam& record) {
    static std::array<std::timed_mutex, kLockStripes> stripes;
    std::size_t hash = std::hash<std::string>{}(key.text) ^ (std::hash<std::string>{}(record.text) * 31);
    return stripes[hash % kLockStripes];
}

}  // namespace

Result<std::string> getSettingStrByRecord(db::Execer& db, std::string_view key, std::string_view recordId) {
    auto row = db.queryRow(kStrSql, {db::guidParam(key), db::guidParam(recordId)});
    if (!row) return row.error();
    return trimCopy(db::toString(row->values.front()));
}

Result<std::int64_t> getSettingIntByRecord(db::Execer& db, std::string_view key, std::string_view recordId) {
    auto row = db.queryRow(kIntSql, {db::guidParam(key), db::guidParam(recordId)});
    if (!row) return row.error();
    return db::toInt(row->values.front());
}

Result<bool> upsertByRecord(db::Execer& db, std::string_view key, std::string_view recordId, SettingColumn column,
                            const db::Param& value) {
    if (trimCopy(recordId).empty()) return Error{"record-scoped upsert without RecordIdPointer"};
    db::GuidParam keyParam = db::guidParam(key);
    db::GuidParam recordParam = db::guidParam(recordId);
    std::unique_lock lock(pairLock(keyParam, recordParam), kLockWait);
    if (!lock.owns_lock()) return Error{"record-scoped upsert: another write of the same setting is still running"};
    auto updated = db.exec(updateSql(column), {keyParam, recordParam, value});
    if (!updated) return updated.error();
    if (*updated > 0) return true;
    if (!masterExists(db, key)) return false;
    auto inserted = db.exec(insertSql(column), {keyParam, value, recordParam, kRecordSequence});
    if (!inserted) return inserted.error();
    return true;
}

Result<std::int64_t> deleteSettingByRecord(db::Execer& db, std::string_view key, std::string_view recordId) {
    auto removed = db.exec(kDeleteSql, {db::guidParam(key), db::guidParam(recordId)});
    if (!removed) return removed.error();
    return *removed;
}

}  // namespace vakor::recorder_settings
