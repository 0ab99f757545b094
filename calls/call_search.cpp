#include "calls/call_search.h"

#include "calls/call_tables.h"
#include "calls/plans/best_rows.h"
#include "calls/plans/start_limited.h"
#include "calls/plans/whole_union.h"

namespace vakor::calls {

std::string_view planName(SearchPlan plan) {
    switch (plan) {
        case SearchPlan::WholeUnion: return "whole_union";
        case SearchPlan::BestRows: return "best_rows";
        case SearchPlan::StartLimited: return "start_limited";
    }
    return "unknown";
}

std::string_view totalSourceName(TotalSource source) {
    switch (source) {
        case TotalSource::Counted: return "counted";
        case TotalSource::Kept: return "kept";
        case TotalSource::Pending: return "pending";
    }
    return "unknown";
}

// How the search answers over millions of calls.
//
// The plain answer (reference_statements.h) is one statement: the union of every call table,
// one row per call, counted, sorted and paged. It reads and sorts every matching call for every
// page, which takes seconds once the tables hold millions of rows. So a page is read by a plan:
// - StartLimited, for a search sorted by the start (the list's default): the page's calls lie
//   within the start that the page's end reaches, which each table's start index finds in a few
//   probes; only the calls inside that limit are read and sorted.
// - BestRows, for a search sorted by any other column: each table's best rows up to the page's
//   end name the only calls that can reach the page; those calls alone are read whole and sorted.
// - WholeUnion, for a list of every call (perPage not positive), which reads every call anyway.
// A plan that cannot settle its page (a limit that misses calls beyond it, more candidate calls
// than one statement takes, calls stored twice crowding a table's best rows) leaves the page to
// WholeUnion, so every page is the reference statement's page.
//
// The total is counted apart from the page (search_totals.h): Kept when the kept totals give it
// (the part up to a day or two before the newest start is counted once and kept, the rest
// counted each time), Counted when it is counted afresh (no kept totals, totals over the played
// mark, a kept total that may lag past the last page) or when the page's own statement counts it
// (WholeUnion's window count, a limit that holds every call), and Pending when the caller asked
// for the page first (the calls page's defer_total) and the total is not kept: the count-only
// search gives it then. A kept total only chooses where to look and fills the count line: the
// calls listed are always the database's own.
SearchPlan choosePlan(const SortClause& sort, std::int64_t perPage) {
    if (perPage <= 0) return SearchPlan::WholeUnion;
    if (sort.column != "CallDateTime") return SearchPlan::BestRows;
    return SearchPlan::StartLimited;
}

Result<SearchPage> searchTables(db::Execer& db, std::int64_t page, std::int64_t perPage, const SearchFilters& filters,
                                ChannelNameCache& names, SearchTotalCache* totals, PendingTotal pending) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return SearchPage{};

    Result<std::optional<SearchPage>> planned = std::optional<SearchPage>{};
    switch (choosePlan(getSortClause(filters), perPage)) {
        case SearchPlan::WholeUnion: break;
        case SearchPlan::BestRows:
            planned = bestRowsPage(db, tables, filters, page, perPage, names, totals, pending);
            break;
        case SearchPlan::StartLimited:
            planned = startLimitedPage(db, tables, filters, page, perPage, names, totals, pending);
            break;
    }
    if (!planned) return planned.error();
    if (*planned) return std::move(**planned);
    return wholeUnionPage(db, tables, filters, page, perPage, names);
}

Result<std::int64_t> countCalls(db::Execer& db, const SearchFilters& filters, SearchTotalCache* totals) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return std::int64_t{0};

    auto total = totals ? totals->total(db, tables, filters) : countSearchCalls(db, tables, filters);
    if (!total) return wrap("count query", total.error());
    return *total;
}

}  // namespace vakor::calls
