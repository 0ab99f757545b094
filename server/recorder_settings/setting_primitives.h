// The recorder's shared settings table VF_GeneralSetting: an installation-wide setting is the
// row of its GUID key (VFPointer) with Sequence 1, and a key may only be written when
// VakorFrameWork defines it (a row whose VF_Id is the key). These are the few operations the
// settings, recording and IVR code share. This module is the one place that knows the recorder's
// settings tables; the database layer below it knows no table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement_catalogue.h"

namespace vakor::recorder_settings {

// The value column of a setting; chosen by the calling code, never by a request.
enum class SettingColumn { StrValue, IntValue };

const char* settingColumnName(SettingColumn column);

// Whether VF_GeneralSetting exists as a base table; any error counts as no.
bool generalSettingTableExists(db::Execer& db);

// The strValue of the key under Sequence 1, trimmed. No row, and a NULL value, are errors.
Result<std::string> getSettingStr(db::Execer& db, std::string_view pointer);

// The intValue of the key under Sequence 1; NULL gives 0. No row is an error.
Result<std::int64_t> getSettingInt(db::Execer& db, std::string_view pointer);

// Whether VakorFrameWork has a row whose VF_Id is the key; any error counts as no.
bool masterExists(db::Execer& db, std::string_view pointer);

// Updates the setting row (key, sequence); when there is none inserts one, but only for a key
// VakorFrameWork defines. Gives whether a row was written; a key without a definition writes
// nothing and is not an error.
Result<bool> upsertRow(db::Execer& db, std::string_view pointer, std::int64_t sequence, SettingColumn column,
                       const db::Param& value);

// The statements above, with sample values, for the site self-check.
std::vector<db::StatementForm> settingStatementForms();

}  // namespace vakor::recorder_settings
