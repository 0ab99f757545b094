#include "calls/call_export.h"

#include <utility>

#include "calls/call_search.h"
#include "calls/call_tables.h"

namespace vakor::calls {

CallExport::CallExport(SearchFilters filters, std::vector<std::string> tables, std::int64_t batchCalls)
    : filters_(std::move(filters)), tables_(std::move(tables)), batchCalls_(batchCalls > 0 ? batchCalls : 1) {
    SortClause sort = getSortClause(filters_);
    newestFirst_ = sort.direction == "desc";
    if (tables_.empty()) {
        stages_ = {Stage::Done};
    } else if (sort.column != "CallDateTime") {
        stages_ = {Stage::Paged, Stage::Done};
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
    while (stages_[stage_] != Stage::Done) {
        Result<std::vector<CallRecord>> calls = std::vector<CallRecord>{};
        switch (stages_[stage_]) {
            case Stage::Starts: calls = nextInStartRange(db, names); break;
            case Stage::Unknown: calls = nextPage(db, names, {StartLimit{StartLimit::Side::Unknown, 0}}); break;
            case Stage::Paged: calls = nextPage(db, names, {}); break;
            case Stage::Done: break;
        }
        if (!calls || !calls->empty()) return calls;
    }
    return std::vector<CallRecord>{};
}

void CallExport::advance() {
    ++stage_;
    page_ = 0;
}

// The next range runs from the last one's end to the start that a batch of calls reaches; the
// last range, when no table has a batch left, to the end.
Result<std::vector<CallRecord>> CallExport::nextInStartRange(db::Execer& db, ChannelNameCache& names) {
    StartLimits limits;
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
    db::Statement statement = buildStoredKeySearchStatement(tables_, filters_, 1, 0, limits);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("export query", rows.error());
    return scanCallRows(db, *rows, names);
}

// One page of the search's own paging; a short page is the stage's last.
Result<std::vector<CallRecord>> CallExport::nextPage(db::Execer& db, ChannelNameCache& names,
                                                     const StartLimits& limits) {
    ++page_;
    db::Statement statement = buildStoredKeySearchStatement(tables_, filters_, page_, batchCalls_, limits);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("export query", rows.error());
    if (static_cast<std::int64_t>(rows->rows.size()) < batchCalls_) advance();
    return scanCallRows(db, *rows, names);
}

}  // namespace vakor::calls
