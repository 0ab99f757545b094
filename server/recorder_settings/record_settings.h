// Settings of single configuration objects (a call-center input, an IVR channel): rows of
// VF_GeneralSetting that name the setting by its key (VFPointer) and the owning row by its
// VF_Id (RecordIdPointer). Keys and record identifiers are GUID text.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::recorder_settings {

// The intValue of the key for the record, from the first matching row; NULL gives 0. No row is
// an error, which callers read as a value that is not set.
Result<std::int64_t> getSettingIntByRecord(db::Execer& db, std::string_view key, std::string_view recordId);

}  // namespace vakor::recorder_settings
