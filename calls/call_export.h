// Every call a search matches, in the search's order, a bounded batch at a time: what the export
// of a whole result reads, so that the server holds one batch however many calls match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/call_record.h"
#include "calls/channel_names.h"
#include "calls/plans/best_rows.h"
#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// Calls asked for per batch: each batch holds about this many calls per call table at most.
inline constexpr std::int64_t kExportBatchCalls = 1000;

// Walks the calls of one search through the search's plans. A search by date (the list's
// default) goes through ranges of stored starts, each holding about one batch, newest first
// (oldest first), as the start-limited plan finds them: every stored row of a call shares its
// start, so a range keeps or drops whole calls and deduplicates them as the search does, and a
// call stored while the export runs never shifts the rest. Calls without a stored start come last
// (first), a page of the whole union at a time. Any other order goes a batch at a time after the
// last call given, as the best-rows plan reads a page; a batch it cannot settle is read from the
// whole union at the same place.
class CallExport {
public:
    CallExport(SearchFilters filters, std::vector<std::string> tables, std::int64_t batchCalls = kExportBatchCalls);

    // The search's tables as discovery finds them now.
    static Result<CallExport> start(db::Execer& db, SearchFilters filters, std::int64_t batchCalls = kExportBatchCalls);

    // The next calls in order, rows that do not scan skipped as the search skips them; empty once
    // every call has been given.
    Result<std::vector<CallRecord>> next(db::Execer& db, ChannelNameCache& names = processChannelNames());

private:
    enum class Stage { Starts, Unknown, BestRows, Done };

    Result<std::vector<CallRecord>> nextInStartRange(db::Execer& db, ChannelNameCache& names);
    Result<std::vector<CallRecord>> nextWithoutStart(db::Execer& db, ChannelNameCache& names);
    Result<std::vector<CallRecord>> nextBestRows(db::Execer& db, ChannelNameCache& names);
    void advance();

    SearchFilters filters_;
    std::vector<std::string> tables_;
    std::int64_t batchCalls_;
    bool newestFirst_ = true;
    std::vector<Stage> stages_;
    std::size_t stage_ = 0;
    std::optional<std::int64_t> bound_;  // the start where the last range ended
    std::int64_t given_ = 0;             // the calls of the stage read so far
    std::optional<OrderValues> last_;    // the order's values of the last call given, by another order
};

}  // namespace vakor::calls
