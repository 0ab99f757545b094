// The day figures the dashboard and the drop alerts are summed from. Reading a year of calls,
// each once, takes seconds at recorder scale, and calls are recorded on the newest day, so older
// days' figures are kept in memory:
//
// - The newest day is read afresh: the earlier of today and the newest stored start's day, and
//   any later day. Its figures serve the requests of the next few seconds while each table still
//   holds the same number of rows on those days (counted on every request), so a call added
//   shows at once and one edited in place within seconds.
// - Older days are read once, a month at a time, and kept with each table's number of rows on
//   each day. Those numbers are counted again (through the start-time index) for the kept days a
//   request asks for, at most once a minute; where they differ, the days are found by halving and
//   read again. The rows are counted before the figures are read, so a call added meanwhile
//   shows as a difference at the next check rather than being missed.
// - A change to the set of call tables forgets everything kept.
//
// So a call added to or removed from an older day shows within a minute. Not seen: a call of an
// older day edited in place (its type, channel, duration or server changed without a row added or
// removed), or a row removed and another added in the same table on the same older day; their
// figures stay as first read until the server restarts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/day_figures.h"
#include "dashboard/span_times.h"
#include "server/core/civil_date.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::dashboard {

using DayList = std::vector<std::pair<std::int64_t, std::shared_ptr<const DayFigures>>>;

// Kept days are checked against the tables at most this often.
inline constexpr std::chrono::seconds kRecheckInterval{60};
// The newest days' figures, read afresh, serve the requests of the next seconds while the
// tables hold the same number of rows on those days (counted on every request).
inline constexpr std::chrono::seconds kFreshLifetime{10};

// The first day read afresh: the earlier of today and the newest stored start's day (eight digits
// yyyyMMdd).
std::int64_t firstFreshDay(CivilDate today, std::optional<std::int64_t> newestStart);

class FigureKeeper {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit FigureKeeper(std::chrono::seconds recheck = kRecheckInterval,
                          Clock clock = [] { return std::chrono::steady_clock::now(); });

    // The figures of every day of `range` that has calls, in day order: kept where they still
    // match the tables, read where not. `tables` passed the union's name check.
    Result<DayList> daysOf(db::Execer& db, const std::vector<std::string>& tables, DaySpan range, CivilDate today);

    // Forgets everything kept.
    void clear();

private:
    Result<DayList> keptDays(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);
    Result<DayList> freshDays(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);
    Status readAndKeep(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);
    Status verify(db::Execer& db, const std::vector<std::string>& tables, const std::vector<DaySpan>& chunks,
                  SpanTimes::Time time);
    std::vector<DaySpan> unread(const std::vector<std::string>& tables, DaySpan span);
    std::vector<std::int64_t> keptRowCounts(DaySpan span);

    const std::chrono::seconds recheck_;
    const Clock clock_;
    std::mutex mutex_;
    std::vector<std::string> tables_;  // the tables the figures were read from
    SpanTimes read_;                   // the days read
    SpanTimes checked_;                // when the days' row counts last matched the tables
    std::map<std::int64_t, std::shared_ptr<const DayFigures>> figures_;
    std::map<std::int64_t, std::vector<std::int64_t>> rowCounts_;  // each table's rows, by day

    // The newest days' figures last read, with what they were read from.
    struct Fresh {
        std::vector<std::string> tables;
        DaySpan span;
        std::vector<std::int64_t> rows;  // each table's rows in the span
        SpanTimes::Time readAt;
        DayList days;
    };
    std::optional<Fresh> fresh_;
};

// The keeper the server's dashboard routes share.
FigureKeeper& processFigureKeeper();

// The spans of whole months (yyyyMM00 to yyyyMM99; December also takes the next year's
// impossible month 00) that cover `span`, cut to it: the pieces the kept days are read in.
std::vector<DaySpan> monthChunks(DaySpan span);

}  // namespace vakor::dashboard
