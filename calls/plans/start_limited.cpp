#include "calls/plans/start_limited.h"

#include <algorithm>
#include <utility>

#include "calls/plans/whole_union.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {

db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                      std::int64_t rank, std::optional<StartLimit> limit) {
    return buildStartRankStatement(table, filters, newestFirst, rank, limit ? StartLimits{*limit} : StartLimits{});
}

db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                      std::int64_t rank, const StartLimits& limits) {
    db::WhereClause where = whereWithin(filters, limits);
    std::string start(kStoredStartColumn);
    // Rows without a start come first oldest first; they lie inside every limit of that side.
    where.text += (where.text.empty() ? "WHERE " : " AND ") + start + " IS NOT NULL";
    std::string skipped = db::addParam(where.params, rank - 1);
    return {"SELECT " + start + " AS StartKey FROM " + db::bracketName(table) + " " + where.text + " ORDER BY " + start +
                (newestFirst ? " DESC" : " ASC") + " OFFSET " + skipped + " ROWS FETCH NEXT 1 ROWS ONLY",
            std::move(where.params)};
}

db::Statement buildStartEdgeStatement(const std::string& table, bool newest) {
    return {"SELECT " + std::string(newest ? "MAX(" : "MIN(") + std::string(kStoredStartColumn) +
                ") AS StartKey FROM " + db::bracketName(table),
            {}};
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

// The calls that come after every call inside `limit` in its search's order.
StartLimit beyond(const StartLimit& limit) {
    bool newestFirst = limit.side == StartLimit::Side::AtOrAfter;
    return {newestFirst ? StartLimit::Side::BeforeOrNull : StartLimit::Side::After, limit.start};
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

Result<std::optional<SearchPage>> startLimitedPage(db::Execer& db, const std::vector<std::string>& tables,
                                                   const SearchFilters& filters, std::int64_t page,
                                                   std::int64_t perPage, ChannelNameCache& names,
                                                   SearchTotalCache* totals, PendingTotal pending) {
    const std::int64_t pageEnd = page * perPage;
    auto answered = [](SearchPage found, TotalSource source) {
        found.plan = SearchPlan::StartLimited;
        found.totalSource = source;
        if (source == TotalSource::Pending) found.total = 0;
        return std::optional<SearchPage>{std::move(found)};
    };

    auto total = totalForPage(db, tables, filters, totals, pending);
    if (!total) return wrap("count query", total.error());
    if (total->calls) {
        if (pageEnd - perPage >= *total->calls && total->source == TotalSource::Kept) {  // a kept total may lag
            auto counted = countSearchCalls(db, tables, filters);
            if (!counted) return wrap("count query", counted.error());
            *total = {*counted, TotalSource::Counted};
        }
        // Past the last call: total 0, as the page says.
        if (pageEnd - perPage >= *total->calls) return answered(SearchPage{}, total->source);
    }
    // Without its total the search reaches for the page's end; a search with fewer calls finds
    // no limit, or a limit that holds every call, and so is answered whole.
    const std::int64_t reach = total->calls ? std::min(pageEnd, *total->calls) : pageEnd;

    auto limit = startLimitFor(db, tables, filters, getSortClause(filters).direction == "desc", reach);
    if (!limit) return limit.error();
    if (!*limit) return std::optional<SearchPage>{};
    auto limited = runWholeUnionStatement(db, buildWholeUnionStatement(tables, filters, page, perPage, **limit), names);
    if (!limited) return limited.error();
    if (limited->total >= pageEnd) {
        // The limit holds the page; the total of the calls beyond it comes from the total.
        if (total->calls) limited->total = std::max(limited->total, *total->calls);
        return answered(std::move(*limited), total->source);
    }
    // The limit holds fewer calls than the page's end: the page is whole when no call lies
    // beyond the limit, and then the limit holds every call, so its count is the total.
    auto outside = countSearchCalls(db, tables, filters, beyond(**limit));
    if (!outside) return wrap("count query", outside.error());
    if (*outside == 0) return answered(std::move(*limited), TotalSource::Counted);
    return std::optional<SearchPage>{};
}

}  // namespace vakor::calls
