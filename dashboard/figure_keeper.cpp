/*
 * Answers a range of days from two sources: older days from figures kept in memory and rechecked
 * by row counts, the newest from a fresh read reused for a few seconds. daysOf splits the range
 * and joins the two lists; keptDays first reads what was never read, then verifies what is due,
 * then collects. The kept maps, the span marks and `tables_` change together under `mutex_`, which
 * is not held during database reads, so code that stores or collects kept days afterwards compares
 * the tables again.
 */
#include "dashboard/figure_keeper.h"

#include <algorithm>

#include "dashboard/dashboard_dates.h"
#include "dashboard/dashboard_store.h"
#include "server/core/stored_start.h"

namespace vakor::dashboard {
namespace {

constexpr std::int64_t kMonthsInYear = 12;

DayList figuresIn(const std::map<std::int64_t, std::shared_ptr<const DayFigures>>& figures, DaySpan span) {
    DayList days;
    for (auto it = figures.lower_bound(span.first); it != figures.end() && it->first <= span.last; ++it) {
        days.emplace_back(it->first, it->second);
    }
    return days;
}

DayList shared(FigureMap figures) {
    DayList days;
    for (auto& [day, dayFigures] : figures) {
        days.emplace_back(day, std::make_shared<const DayFigures>(std::move(dayFigures)));
    }
    return days;
}

// Calls are stored twice mostly where more than one table holds rows of the same days.
CopyRemoval removalFor(const std::map<std::int64_t, std::vector<std::int64_t>>& dayCounts) {
    std::vector<bool> holding;
    for (const auto& [day, counts] : dayCounts) {
        holding.resize(std::max(holding.size(), counts.size()), false);
        for (std::size_t i = 0; i < counts.size(); ++i) holding[i] = holding[i] || counts[i] > 0;
    }
    // Counts {5, 0} on one day and {0, 2} on another make two holding tables, hence KeptRows; {5,
    // 0} and {3, 0} make one, hence AllLessCopies.
    return std::count(holding.begin(), holding.end(), true) > 1 ? CopyRemoval::KeptRows : CopyRemoval::AllLessCopies;
}

}  // namespace

std::int64_t firstFreshDay(CivilDate today, std::optional<std::int64_t> newestStart) {
    std::int64_t fresh = dateDigits(today);
    // With today 20240331 and the newest start on 20240328, days from 20240328 on are fresh; a
    // newest start after today changes nothing.
    if (newestStart) fresh = std::min(fresh, StoredStart(*newestStart).dayDigits());
    return fresh;
}

FigureKeeper::FigureKeeper(std::chrono::seconds recheck, Clock clock) : recheck_(recheck), clock_(std::move(clock)) {}

std::vector<DaySpan> monthChunks(DaySpan span) {
    std::vector<DaySpan> chunks;
    std::int64_t first = span.first;
    while (first <= span.last) {
        std::int64_t month = first / 100;
        std::int64_t year = month / 100;
        // 20231215 to 20240203 gives 20231215-20240099, 20240100-20240199 and 20240200-20240203.
        // Each piece starts right after the previous end, so a damaged start with an impossible
        // day or month doesn't fall between pieces.
        std::int64_t end = month % 100 >= kMonthsInYear ? (year + 1) * 10000 + 99 : month * 100 + 99;
        chunks.push_back({first, std::min(end, span.last)});
        first = end + 1;
    }
    return chunks;
}

Result<DayList> FigureKeeper::daysOf(db::Execer& db, const std::vector<std::string>& tables, DaySpan range,
                                     CivilDate today) {
    if (range.empty() || tables.empty()) return DayList{};
    auto newest = newestStart(db, tables);
    if (!newest) return newest.error();
    std::int64_t fresh = firstFreshDay(today, *newest);
    // For 20240325 to 20240331 with `fresh` 20240328, the kept days end at 20240327. `fresh - 1`
    // need not be a real date (20240301 gives 20240300), since spans only compare digits. One of
    // the two spans is empty when the range lies wholly on the other side.
    DaySpan keptSpan{range.first, std::min(range.last, fresh - 1)};
    DaySpan freshSpan{std::max(range.first, fresh), range.last};

    DayList days;
    if (!keptSpan.empty()) {
        auto kept = keptDays(db, tables, keptSpan);
        if (!kept) return kept.error();
        days = std::move(*kept);
    }
    if (!freshSpan.empty()) {
        auto figures = freshDays(db, tables, freshSpan);
        if (!figures) return figures.error();
        // Every fresh day is later than every kept one, so appending preserves the day order.
        for (auto& day : *figures) days.push_back(std::move(day));
    }
    return days;
}

Result<DayList> FigureKeeper::freshDays(db::Execer& db, const std::vector<std::string>& tables, DaySpan span) {
    // Rows first: a call added between the two reads then differs at the next request.
    auto readAt = clock_();
    auto rows = countTableRows(db, tables, span);
    if (!rows) return rows.error();
    {
        std::lock_guard lock(mutex_);
        // A hit leaves `readAt` as it was, so a steady run of requests can't extend the lifetime
        // of figures whose rows were edited in place.
        if (fresh_ && fresh_->tables == tables && fresh_->span == span &&
            fresh_->rows == *rows && readAt - fresh_->readAt < kFreshLifetime) {
            return fresh_->days;
        }
    }
    auto figures = readDayFigures(db, tables, span);
    if (!figures) return figures.error();
    DayList days = shared(std::move(*figures));
    std::lock_guard lock(mutex_);
    fresh_ = Fresh{tables, span, std::move(*rows), readAt, days};
    return days;
}

void FigureKeeper::clear() {
    std::lock_guard lock(mutex_);
    // With `tables_` empty, a readAndKeep still under way finds its tables changed and stores
    // nothing.
    tables_.clear();
    read_.clear();
    checked_.clear();
    figures_.clear();
    rowCounts_.clear();
    fresh_.reset();
}

Result<DayList> FigureKeeper::keptDays(db::Execer& db, const std::vector<std::string>& tables, DaySpan span) {
    // Must come first: unread also switches the keeper to these tables, and verify compares
    // against the counts this step stores.
    for (const auto& part : unread(tables, span)) {
        if (auto status = readAndKeep(db, tables, part); !status) return status.error();
    }
    auto now = clock_();
    std::vector<DaySpan> unchecked;
    {
        std::lock_guard lock(mutex_);
        // With a recheck of 0, every mark older than `now` is due, even on parts read just above.
        unchecked = checked_.missing(span, now - recheck_);
    }
    for (const auto& part : unchecked) {
        if (auto status = verify(db, tables, monthChunks(part), now); !status) return status.error();
    }
    {
        std::lock_guard lock(mutex_);
        if (tables_ == tables) return figuresIn(figures_, span);
    }
    // Another request found other tables meanwhile and started keeping theirs: read these directly.
    auto figures = readDayFigures(db, tables, span);
    if (!figures) return figures.error();
    return shared(std::move(*figures));
}

std::vector<DaySpan> FigureKeeper::unread(const std::vector<std::string>& tables, DaySpan span) {
    std::lock_guard lock(mutex_);
    // Figures of another table set can't be reused even in part, as they are sums over all its
    // tables. `fresh_` can stay because it carries its own table list.
    if (tables_ != tables) {
        tables_ = tables;
        read_.clear();
        checked_.clear();
        figures_.clear();
        rowCounts_.clear();
    }
    // The minimum time accepts a mark of any age, so only days never read are returned.
    return read_.missing(span, SpanTimes::Time::min());
}

Status FigureKeeper::readAndKeep(db::Execer& db, const std::vector<std::string>& tables, DaySpan span) {
    for (const DaySpan& chunk : monthChunks(span)) {
        // Rows first: a call added between the two reads then differs at the next check.
        auto countedAt = clock_();
        auto counts = countTableRowsByDay(db, tables, chunk);
        if (!counts) return counts.error();
        auto figures = readDayFigures(db, tables, chunk, removalFor(*counts));
        if (!figures) return figures.error();

        std::lock_guard lock(mutex_);
        // Success without storing: keptDays notices the changed tables and reads its span
        // directly.
        if (tables_ != tables) return {};
        // Days whose calls are all gone bring no new entry, so their old figures and counts have
        // to be erased, not just overwritten.
        figures_.erase(figures_.lower_bound(chunk.first), figures_.upper_bound(chunk.last));
        rowCounts_.erase(rowCounts_.lower_bound(chunk.first), rowCounts_.upper_bound(chunk.last));
        for (auto& [day, dayFigures] : *figures) {
            figures_[day] = std::make_shared<const DayFigures>(std::move(dayFigures));
        }
        for (auto& [day, dayCounts] : *counts) rowCounts_[day] = std::move(dayCounts);

        // The whole chunk is marked, days without calls included, so empty days aren't read again
        // on each request.
        read_.mark(chunk, countedAt);
        checked_.mark(chunk, countedAt);
    }
    return {};
}

std::vector<std::int64_t> FigureKeeper::keptRowCounts(DaySpan span) {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> sums(tables_.size(), 0);
    for (auto it = rowCounts_.lower_bound(span.first); it != rowCounts_.end() && it->first <= span.last; ++it) {
        for (std::size_t i = 0; i < sums.size() && i < it->second.size(); ++i) sums[i] += it->second[i];
    }
    return sums;
}

// The chunks whose tables' rows no longer match what their figures were read with are read
// again; a difference over many chunks is narrowed down by halving.
Status FigureKeeper::verify(db::Execer& db, const std::vector<std::string>& tables, const std::vector<DaySpan>& chunks,
                            SpanTimes::Time time) {
    if (chunks.empty()) return {};
    DaySpan span{chunks.front().first, chunks.back().last};
    auto counts = countTableRows(db, tables, span);
    if (!counts) return counts.error();
    if (*counts == keptRowCounts(span)) {
        std::lock_guard lock(mutex_);
        if (tables_ == tables) checked_.mark(span, time);
        return {};
    }
    if (chunks.size() == 1) return readAndKeep(db, tables, span);
    // Twelve chunks with a row added in the third are split into 6 and 6, the first six into 3 and
    // 3, then 1 and 2, then 1 and 1, and only the third is read again.
    auto middle = chunks.begin() + static_cast<std::ptrdiff_t>(chunks.size() / 2);
    if (auto status = verify(db, tables, {chunks.begin(), middle}, time); !status) return status;
    return verify(db, tables, {middle, chunks.end()}, time);
}

FigureKeeper& processFigureKeeper() {
    static FigureKeeper keeper;
    return keeper;
}

}  // namespace vakor::dashboard
