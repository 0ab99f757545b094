// The day figures the dashboard and the drop alerts are summed from. Reading a year of calls,
// each once, takes seconds at recorder scale, and days before yesterday rarely change, so their
// figures are kept in memory:
//
// - The newest days are read afresh on every request: every day from the day before the newest
//   stored start (or before today, if that is earlier) onward. Calls are recorded there.
// - Older days are read once, a month at a time, and kept. On every request each table's number
//   of rows in the kept days asked for is counted (through the start-time index) and compared
//   with the number the figures were read with; where they differ, the days are found by halving
//   and read again. The rows are counted before the figures are read, so a call added meanwhile
//   shows as a difference at the next request rather than being missed.
// - A change to the set of call tables forgets everything kept.
//
// What is not seen: a call of an older day edited in place (its type, channel, duration or server
// changed without a row added or removed), or a row removed and another added in the same table
// on the same older day. Their figures stay as first read until the server restarts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/day_figures.h"
#include "server/core/civil_date.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::dashboard {

using DayList = std::vector<std::pair<std::int64_t, std::shared_ptr<const DayFigures>>>;

// The first day read afresh: the day before the earlier of today and the newest stored start's
// day (eight digits yyyyMMdd).
std::int64_t firstFreshDay(CivilDate today, std::optional<std::int64_t> newestStart);

class FigureKeeper {
public:
    // The figures of every day of `range` that has calls, in day order: kept where they still
    // match the tables, read where not. `tables` passed the union's name check.
    Result<DayList> daysOf(db::Execer& db, const std::vector<std::string>& tables, DaySpan range, CivilDate today);

    // Forgets everything kept.
    void clear();

private:
    Result<DayList> keptDays(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);
    Status readAndKeep(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);
    Status verify(db::Execer& db, const std::vector<std::string>& tables, const std::vector<DaySpan>& chunks);
    std::vector<DaySpan> unread(const std::vector<std::string>& tables, DaySpan span);
    std::vector<std::int64_t> keptRowCounts(DaySpan span);

    std::mutex mutex_;
    std::vector<std::string> tables_;                            // the tables the figures were read from
    std::map<std::int64_t, std::int64_t> read_;                  // day spans read: first → last
    std::map<std::int64_t, std::shared_ptr<const DayFigures>> figures_;
    std::map<std::int64_t, std::vector<std::int64_t>> rowCounts_;  // each table's rows, by day
};

// The keeper the server's dashboard routes share.
FigureKeeper& processFigureKeeper();

// The spans of whole months (yyyyMM00 to yyyyMM99; December also takes the next year's
// impossible month 00) that cover `span`, cut to it: the pieces the kept days are read in.
std::vector<DaySpan> monthChunks(DaySpan span);

}  // namespace vakor::dashboard
