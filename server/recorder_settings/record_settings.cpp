/*
 * Looks up one integer setting of one record in a single query, with both identifiers bound as
 * GUID parameters.
 */
#include "server/recorder_settings/record_settings.h"

#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {

Result<std::int64_t> getSettingIntByRecord(db::Execer& db, std::string_view key, std::string_view recordId) {
    auto row = db.queryRow("SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2",
                           {db::guidParam(key), db::guidParam(recordId)});
    // Leaves early so that toInt only sees a row that was found.
    if (!row) return row.error();
    return db::toInt(row->values.front());
}

}  // namespace vakor::recorder_settings
