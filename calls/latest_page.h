// The newest calls of one call table as /api/latest answers them: the page read, its calls
// converted (channel names, Jalali dates) and the answer serialised once, ready to be kept and
// sent to every request that asks for the same page (latest_answers.h).
#pragma once

#include <cstdint>
#include <string>

#include "calls/channel_names.h"
#include "calls/latest_answers.h"
#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement.h"

namespace vakor::calls {

// The newest calls of one table (that passed a call-table pattern), `perPage + 1` rows from
// `offset`, so the caller learns whether more exist.
db::Statement buildLatestStatement(const std::string& table, std::int64_t offset, std::int64_t perPage);

// The call tables are found as part of the read: finding them costs as much as sending a kept
// answer, and a new call table shows within the keep time like a new call.
//
// {"calls": [...], "table": table, "has_more": whether a row follows the page}: `perPage` calls
// from `offset`, newest first, of the searchable call table whose name sorts last; with no such
// table no calls and the table "".
Result<LatestAnswer> readLatestPage(db::Execer& db, std::int64_t offset, std::int64_t perPage,
                                    ChannelNameCache& names = processChannelNames());

}  // namespace vakor::calls
