/*
 * Reads all calls of one search in batches, as a small state machine. The constructor lays out the
 * stages from the sort order and the plan chosen for it, and next() runs the current stage until
 * it yields calls or fails. Each stage keeps its own place, as a start bound, an offset or the
 * last order values, and calls advance() when it is exhausted. Batches must therefore be drawn one
 * after another from the same object.
 */
#include "calls/call_export.h"

#include <utility>

#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/plans/start_limited.h"
#include "calls/plans/whole_union.h"

namespace vakor::calls {

// A batch size of zero or less becomes 1, because a page of no rows would never move the offset
// forward.
CallExport::CallExport(SearchFilters filters, std::vector<std::string> tables, std::int64_t batchCalls)
    : filters_(std::move(filters)), tables_(std::move(tables)), batchCalls_(batchCalls > 0 ? batchCalls : 1) {
    SortClause sort = getSortClause(filters_);
    newestFirst_ = sort.direction == "desc";
    // With no tables the export is finished from the outset, so next() answers empty without
    // running a query.
    if (tables_.empty()) {
        stages_ = {Stage::Done};
    } else if (choosePlan(sort, batchCalls_) == SearchPlan::BestRows) {
        stages_ = {Stage::BestRows, Stage::Done};
    } else if (newestFirst_) {
        stages_ = {Stage::Starts, Stage::Unknown, Stage::Done};
    } else {
        stages_ = {Stage::Unknown, Stage::Starts, Stage::Done};
    }
}

Result<CallExport> CallExport::start(db::Execer& db, SearchFilters filters, std::int64_t batchCalls) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    return CallExport(std::move(filters), searchableTables(*discovered), batchCalls);
}

Result<std::vector<CallRecord>> CallExport::next(db::Execer& db, ChannelNameCache& names) {
    // An empty batch does not mean the end: a range may hold no calls, or its rows may all fail to
    // scan. The loop goes on until a stage gives calls, an error occurs or Done is reached.
    while (stages_[stage_] != Stage::Done) {
        Result<std::vector<CallRecord>> calls = std::vector<CallRecord>{};
        switch (stages_[stage_]) {
            case Stage::Starts: calls = nextInStartRange(db, names); break;
            case Stage::Unknown: calls = nextWithoutStart(db, names); break;
            case Stage::BestRows: calls = nextBestRows(db, names); break;
            case Stage::Done: break;
        }
        if (!calls || !calls->empty()) return calls;
    }
    return std::vector<CallRecord>{};
}

void CallExport::advance() {
    ++stage_;
    // The offset belongs to one stage, so the next one has to page from 0.
    given_ = 0;
}

// The next range runs from the last one's end to the start that a batch of calls reaches; the
// last range, when no table has a batch left, to the end.
Result<std::vector<CallRecord>> CallExport::nextInStartRange(db::Execer& db, ChannelNameCache& names) {
    StartLimits limits;
    // The previous range included its end, so this one excludes it. Newest first, a range reaching
    // start 500 takes starts at or after 500, and the next takes those before 500: calls sharing
    // that start are neither split nor repeated.
    if (bound_) {
        limits.push_back({newestFirst_ ? StartLimit::Side::Before : StartLimit::Side::After, *bound_});
    } else {
        limits.push_back({StartLimit::Side::Known, 0});
    }
    auto reach = startLimitFor(db, tables_, filters_, newestFirst_, batchCalls_, limits);
    if (!reach) return wrap("export range", reach.error());
    if (*reach) {
        limits.push_back({newestFirst_ ? StartLimit::Side::AtOrAfter : StartLimit::Side::AtOrBefore, (*reach)->start});
        bound_ = (*reach)->start;
    } else {
        advance();
    }
    auto range = runWholeUnionStatement(db, buildWholeUnionStatement(tables_, filters_, CallWindow{}, limits), names);
    if (!range) return wrap("export query", range.error());
    return std::move(range->calls);
}

// The calls without a stored start, a page of the whole union at a time; a short page is the last.
Result<std::vector<CallRecord>> CallExport::nextWithoutStart(db::Execer& db, ChannelNameCache& names) {
    db::Statement statement = buildWholeUnionStatement(tables_, filters_, CallWindow{given_, batchCalls_},
                                                       {StartLimit{StartLimit::Side::Unknown, 0}});
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("export query", rows.error());
    // Counts the rows read, not the calls scanned from them, so a skipped row still moves the
    // offset. With batches of 1000, a full page leads to another query at 1000, and an exact
    // multiple ends on an empty page.
    given_ += static_cast<std::int64_t>(rows->rows.size());
    if (static_cast<std::int64_t>(rows->rows.size()) < batchCalls_) advance();
    return scanCallRows(db, *rows, names);
}

// The calls after the last one given, as the best-rows plan settles them; when it cannot, the
// whole union's calls from the same place.
Result<std::vector<CallRecord>> CallExport::nextBestRows(db::Execer& db, ChannelNameCache& names) {
    auto batch = bestRowsAfter(db, tables_, filters_, last_, batchCalls_, names);
    if (!batch) return wrap("export best rows", batch.error());
    if (*batch) {
        if (!(*batch)->last) advance();  // every call given
        last_ = (*batch)->last;
        // Kept up here too, so that the fallback below can start from the right offset if a later
        // batch cannot be settled.
        given_ += (*batch)->read;
        return std::move((*batch)->calls);
    }
    db::Statement statement = buildWholeUnionStatement(tables_, filters_, CallWindow{given_, batchCalls_});
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("export query", rows.error());
    // Only an empty page ends this path, and the check also keeps the index of the last row below
    // from wrapping around.
    if (rows->rows.empty()) {
        advance();
        return std::vector<CallRecord>{};
    }
    given_ += static_cast<std::int64_t>(rows->rows.size());
    // Taken from the last row so that the next call can try the best-rows plan again from this
    // place.
    last_ = orderValuesOf(*rows, rows->rows.size() - 1, getSortClause(filters_));
    if (!last_) return Error{"export query: missing order column"};
    return scanCallRows(db, *rows, names);
}

}  // namespace vakor::calls
