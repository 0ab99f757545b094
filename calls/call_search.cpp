#include "calls/call_search.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "calls/call_tables.h"
#include "calls/channel_names.h"
#include "calls/search_totals.h"
#include "server/db/heavy_reads.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {

std::vector<CallRecord> scanCallRows(db::Execer& db, const db::Rows& rows, ChannelNameCache& names,
                                     std::int64_t* total) {
    std::vector<CallRecord> calls;
    if (rows.rows.empty()) return calls;
    auto channelNames = names.get(db);
    calls.reserve(rows.rows.size());
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        CallRecord call;
        if (scanCallRow(rows, i, *channelNames, call, total)) calls.push_back(std::move(call));
    }
    return calls;
}

namespace {

// The tables with their newest (oldest) stored start, in that order; empty tables left out.
Result<std::vector<std::pair<std::int64_t, std::string>>> startEdges(db::Execer& db,
                                                                      const std::vector<std::string>& tables,
                                                                      bool newest) {
    std::vector<std::pair<std::int64_t, std::string>> edges;
    for (const auto& table : tables) {
        db::Statement statement = buildStartEdgeStatement(table, newest);
        auto row = db.queryRow(statement.sql, statement.params);
        if (!row) return wrap("start edge", row.error());
        if (row->values.empty() || db::isNull(row->values[0])) continue;
        edges.emplace_back(db::toInt(row->values[0]), table);
    }
    std::sort(edges.begin(), edges.end(), [&](const auto& a, const auto& b) {
        return newest ? a.first > b.first : a.first < b.first;
    });
    return edges;
}

Result<SearchPage> runPageStatement(db::Execer& db, const db::Statement& statement, ChannelNameCache& names) {
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("search query", rows.error());
    SearchPage result;
    result.calls = scanCallRows(db, *rows, names, &result.total);
    return result;
}

// The page statement over every matching call of every table: a heavy read.
Result<SearchPage> runWholeUnion(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 std::int64_t page, std::int64_t perPage, ChannelNameCache& names) {
    db::HeavyRead heavy;
    return runPageStatement(db, buildStoredKeySearchStatement(tables, filters, page, perPage), names);
}

}  // namespace

// Tables are asked newest first (oldest first), each only within the limit found so far, so a
// table of older calls costs one index probe. Oldest first, the calls without a start come before
// every other, so the limit takes them in.
Result<std::optional<StartLimit>> startLimitFor(db::Execer& db, const std::vector<std::string>& tables,
                                                const SearchFilters& filters, bool newestFirst, std::int64_t rank,
                                                const StartLimits& within) {
    auto edges = startEdges(db, tables, newestFirst);
    if (!edges) return edges.error();
    StartLimit::Side side = newestFirst ? StartLimit::Side::AtOrAfter : StartLimit::Side::AtOrBeforeOrNull;
    std::optional<StartLimit> limit;
    for (const auto& [edge, table] : *edges) {
        StartLimits limits = within;
        if (limit) limits.push_back(*limit);
        db::Statement statement = buildStartRankStatement(table, filters, newestFirst, rank, limits);
        auto rows = db.query(statement.sql, statement.params);
        if (!rows) return wrap("start rank", rows.error());
        if (rows->rows.empty() || db::isNull(rows->rows.front()[0])) continue;
        // Inside the limit, so never further away than the limit's start.
        limit = StartLimit{side, db::toInt(rows->rows.front()[0])};
    }
    return limit;
}

namespace {

// The calls that come after every call inside `limit` in its search's order.
StartLimit beyond(const StartLimit& limit) {
    bool newestFirst = limit.side == StartLimit::Side::AtOrAfter;
    return {newestFirst ? StartLimit::Side::BeforeOrNull : StartLimit::Side::After, limit.start};
}

// The candidates' starts go into the statement as parameters (SQL Server takes 2100 at most).
constexpr std::size_t kMaxCandidateStarts = 1000;

std::optional<std::size_t> columnIndex(const db::Rows& rows, std::string_view name) {
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
        if (rows.columns[i] == name) return i;
    }
    return std::nullopt;
}

// A page of a search sorted by another column than the start, from each table's best rows up to
// the page's end; none when that cannot settle the page. Every call of the true first `pageEnd`
// has a row among its table's best, unless that table holds `pageEnd` better rows: the rows of a
// table that are not among its best all come after its last best row (its edge). The calls named
// by the best rows are read whole, so each gets the page statement's kept row, and when at least
// `pageEnd` of them come no later than every edge, no call left unread can reach the page.
Result<std::optional<SearchPage>> bestRowsPage(db::Execer& db, const std::vector<std::string>& tables,
                                               const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                                               ChannelNameCache& names) {
    const std::int64_t pageEnd = page * perPage;
    const std::string sortColumn = getSortClause(filters).column;
    std::set<std::int64_t> starts;
    bool withoutStart = false;
    std::vector<OrderValues> edges;
    // Each table is read through for its best rows: on the pooled handle two tables at a time.
    auto read = db::eachHeavyRead<db::Rows>(db, tables.size(), [&](std::size_t i) {
        db::Statement statement = buildTableBestStatement(tables[i], filters, pageEnd);
        return db.query(statement.sql, statement.params);
    });
    for (auto& rows : read) {
        if (!rows) return wrap("best rows", rows.error());
        auto start = columnIndex(*rows, "StartKey");
        auto sort = columnIndex(*rows, sortColumn);
        auto dialled = columnIndex(*rows, "DialedNumber");
        auto caller = columnIndex(*rows, "CallerID");
        if (!start || !sort || !dialled || !caller) return Error{"best rows: missing order column"};
        for (const auto& row : rows->rows) {
            if (db::isNull(row[*start])) withoutStart = true;
            else starts.insert(db::toInt(row[*start]));
        }
        if (starts.size() > kMaxCandidateStarts) return std::optional<SearchPage>{};
        if (static_cast<std::int64_t>(rows->rows.size()) >= pageEnd) {
            const auto& last = rows->rows.back();
            edges.push_back({last[*sort], last[*start], last[*dialled], last[*caller]});
        }
    }
    if (starts.empty() && !withoutStart) return std::optional<SearchPage>{SearchPage{}};  // nothing matches

    db::Statement statement = buildCandidateCallsStatement(
        tables, filters, std::vector<std::int64_t>(starts.begin(), starts.end()), withoutStart, edges);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("candidate calls", rows.error());
    auto edge = columnIndex(*rows, "Edge");
    if (!edge) return Error{"candidate calls: no Edge column"};
    db::Rows pageRows{rows->columns, {}};
    std::int64_t kept = 0;
    for (auto& row : rows->rows) {
        if (db::toInt(row[*edge]) == 1) {
            if (kept < pageEnd) return std::optional<SearchPage>{};  // an unread call could come before the page's end
            continue;
        }
        ++kept;
        if (kept > pageEnd - perPage && kept <= pageEnd) pageRows.rows.push_back(std::move(row));
    }
    SearchPage result;
    result.calls = scanCallRows(db, pageRows, names);
    return std::optional<SearchPage>{std::move(result)};
}

Result<std::int64_t> searchTotal(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                 SearchTotalCache* totals) {
    return totals ? totals->total(db, tables, filters) : countSearchCalls(db, tables, filters);
}

// The total as the caller takes it: none, when it may come later and is not kept.
Result<std::optional<std::int64_t>> totalFor(db::Execer& db, const std::vector<std::string>& tables,
                                             const SearchFilters& filters, SearchTotalCache* totals, TotalWhen when) {
    if (when == TotalWhen::Later && totals) return totals->keptTotal(db, tables, filters);
    auto total = searchTotal(db, tables, filters, totals);
    if (!total) return total.error();
    return std::optional<std::int64_t>{*total};
}

// A page whose total was not at hand: the count-only search gives it.
SearchPage totalLeftPending(SearchPage page) {
    page.total = 0;
    page.totalPending = true;
    return page;
}

}  // namespace

// A search by start time reads only the calls its page can reach: every stored row of a call
// shares its start, so a start limit drops or keeps whole calls, and the calls inside the limit
// come first in the full order. The page is the same as without the limit when the limit holds
// every call up to the page's end, or when no matching call lies beyond the limit; if not, the
// search runs without it. A kept total may lag behind an edited call, so it only chooses where
// to look and fills the count line: the calls listed are always the database's own.
Result<SearchPage> searchTables(db::Execer& db, std::int64_t page, std::int64_t perPage, const SearchFilters& filters,
                                ChannelNameCache& names, SearchTotalCache* totals, TotalWhen when) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return SearchPage{};

    SortClause sort = getSortClause(filters);
    if (perPage <= 0) return runWholeUnion(db, tables, filters, page, perPage, names);
    const std::int64_t pageEnd = page * perPage;
    if (sort.column != "CallDateTime") {
        auto best = bestRowsPage(db, tables, filters, page, perPage, names);
        if (!best) return best.error();
        if (!*best) return runWholeUnion(db, tables, filters, page, perPage, names);
        if ((*best)->calls.empty()) return SearchPage{};  // past the last call: total 0, as the page says
        auto total = totalFor(db, tables, filters, totals, when);
        if (!total) return wrap("count query", total.error());
        if (!*total) return totalLeftPending(std::move(**best));
        // A kept total may lag behind an edited call: it never falls short of the calls listed.
        const auto listed = pageEnd - perPage + static_cast<std::int64_t>((*best)->calls.size());
        (*best)->total = std::max(**total, listed);
        return std::move(**best);
    }

    auto total = totalFor(db, tables, filters, totals, when);
    if (!total) return wrap("count query", total.error());
    if (*total) {
        if (pageEnd - perPage >= **total && totals) {  // a kept total may lag
            auto counted = countSearchCalls(db, tables, filters);
            if (!counted) return wrap("count query", counted.error());
            *total = *counted;
        }
        if (pageEnd - perPage >= **total) return SearchPage{};  // past the last call: total 0, as the page says
    }
    // Without its total the search reaches for the page's end; a search with fewer calls finds
    // no limit, or a limit that holds every call, and so is answered whole.
    const std::int64_t reach = *total ? std::min(pageEnd, **total) : pageEnd;

    auto limit = startLimitFor(db, tables, filters, sort.direction == "desc", reach);
    if (!limit) return limit.error();
    if (*limit) {
        auto limited = runPageStatement(db, buildStoredKeySearchStatement(tables, filters, page, perPage, *limit), names);
        if (!limited) return limited;
        if (limited->total >= pageEnd) {
            if (!*total) return totalLeftPending(std::move(*limited));
            limited->total = std::max(limited->total, **total);
            return limited;
        }
        // The limit holds fewer calls than the page's end: the page is whole when no call lies
        // beyond the limit, and then the limit holds every call, so its count is the total.
        auto outside = countSearchCalls(db, tables, filters, beyond(**limit));
        if (!outside) return wrap("count query", outside.error());
        if (*outside == 0) return limited;
    }
    return runWholeUnion(db, tables, filters, page, perPage, names);
}

Result<std::int64_t> buildCountQuery(db::Execer& db, const SearchFilters& filters, SearchTotalCache* totals) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return std::int64_t{0};

    auto total = searchTotal(db, tables, filters, totals);
    if (!total) return wrap("count query", total.error());
    return *total;
}

}  // namespace vakor::calls
