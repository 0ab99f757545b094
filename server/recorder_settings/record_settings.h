// Settings of single configuration objects (a call-center input, an IVR channel): rows of
// VF_GeneralSetting that name the setting by its key (VFPointer) and the owning row by its
// VF_Id (RecordIdPointer). Keys and record identifiers are GUID text. Nothing here logs: errors
// go back to the caller, which decides what to report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/recorder_settings/setting_primitives.h"

namespace vakor::recorder_settings {

// The strValue of the key for the record, trimmed, from the first matching row; NULL gives "".
// No row is an error, which callers read as a value that is not set.
Result<std::string> getSettingStrByRecord(db::Execer& db, std::string_view key, std::string_view recordId);

// The intValue of the key for the record, from the first matching row; NULL gives 0. No row is
// an error, which callers read as a value that is not set.
Result<std::int64_t> getSettingIntByRecord(db::Execer& db, std::string_view key, std::string_view recordId);

// Writes one value of the record: updates its row(s), or when there is none inserts one with
// Sequence 1, but only for a key VakorFrameWork defines. Gives whether a row was written; a key
// without a definition writes nothing and is not an error. A blank record identifier is an
// error. Runs on `db`, so it joins the caller's transaction; within this process two writers of
// the same (key, record) take turns, so they never insert the row twice.
Result<bool> upsertByRecord(db::Execer& db, std::string_view key, std::string_view recordId, SettingColumn column,
                            const db::Param& value);

// Removes the record's rows of the key; gives how many were removed.
Result<std::int64_t> deleteSettingByRecord(db::Execer& db, std::string_view key, std::string_view recordId);

}  // namespace vakor::recorder_settings
