// Every call a search matches, in the search's order, a bounded batch at a time: what the export
// of a whole result reads, so that the server holds one batch however many calls match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/call_record.h"
#include "calls/channel_names.h"
#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// Calls asked for per batch: each batch holds about this many calls per call table at most.
inline constexpr std::int64_t kExportBatchCalls = 1000;

// Walks the calls of one search. A search by date (the list's default) goes through ranges of
// stored starts, each holding about one batch, newest first (oldest first); every stored row of
// a call shares its start, so a range keeps or drops whole calls and deduplicates them as the
// search does, and a call stored while the export runs never shifts the rest. Calls without a
// stored start come last (first), a page at a time. Any other order is read a page at a time.
class CallExport {
public:
    CallExport(SearchFilters filters, std::vector<std::string> tables, std::int64_t batchCalls = kExportBatchCalls);

    // The search's tables as discovery finds them now.
    static Result<CallExport> start(db::Execer& db, SearchFilters filters, std::int64_t batchCalls = kExportBatchCalls);

    // The next calls in order, rows that do not scan skipped as the search skips them; empty once
    // every call has been given.
    Result<std::vector<CallRecord>> next(db::Execer& db, ChannelNameCache& names = processChannelNames());

private:
    enum class Stage { Starts, Unknown, Paged, Done };

    Result<std::vector<CallRecord>> nextInStartRange(db::Execer& db, ChannelNameCache& names);
    Result<std::vector<CallRecord>> nextPage(db::Execer& db, ChannelNameCache& names, const StartLimits& limits);
    void advance();

    SearchFilters filters_;
    std::vector<std::string> tables_;
    std::int64_t batchCalls_;
    bool newestFirst_ = true;
    std::vector<Stage> stages_;
    std::size_t stage_ = 0;
    std::optional<std::int64_t> bound_;  // the start where the last range ended
    std::int64_t page_ = 0;              // the last page read, for the stages read a page at a time
};

}  // namespace vakor::calls
