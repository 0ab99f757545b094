#include "calls/plans/whole_union.h"

#include "calls/call_record.h"
#include "calls/one_row_per_call.h"
#include "server/db/heavy_reads.h"

namespace vakor::calls {

db::Statement buildWholeUnionStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                       CallWindow window, const StartLimits& limits) {
    db::WhereClause where = whereWithin(filters, limits);
    SortClause sort = getSortClause(filters);
    db::Statement statement;
    statement.sql = "WITH Combined AS (" + unionOfTables(tables, where.text, storedCallRowSelect) + "), Deduped AS (" +
                    numberedCallRows("Combined") +
                    "), Kept AS (SELECT COUNT(*) OVER () AS TotalCnt, d.* FROM Deduped d WHERE d.rn = 1";
    statement.params = std::move(where.params);
    // The window is cut inside Kept, after the window count, so only its rows get a start time.
    if (window.count > 0) {
        statement.sql += " ORDER BY " + searchOrder(sort, "d", "StartKey") + " ";
        db::appendPaging(statement, window.offset, window.count);
    }
    statement.sql += ") SELECT k.TotalCnt, k.tbl, " + startTimeExpression("k.StartKey") +
                     " AS CallDateTime, k.DurationSec, k.DialedNumber, k.CallerID, k.CallType, k.CardID, "
                     "k.ChannelID, k.CallID, k.Played, k.PhoneBookName, k.StartKey FROM Kept k ORDER BY " +
                     searchOrder(sort, "k", "StartKey");
    return statement;
}

db::Statement buildWholeUnionStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                       std::int64_t page, std::int64_t perPage, std::optional<StartLimit> limit) {
    return buildWholeUnionStatement(tables, filters, CallWindow{perPage * (page - 1), perPage},
                                    limit ? StartLimits{*limit} : StartLimits{});
}

Result<SearchPage> runWholeUnionStatement(db::Execer& db, const db::Statement& statement, ChannelNameCache& names) {
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("search query", rows.error());
    SearchPage result;
    result.calls = scanCallRows(db, *rows, names, &result.total);
    return result;
}

Result<SearchPage> wholeUnionPage(db::Execer& db, const std::vector<std::string>& tables, const SearchFilters& filters,
                                  std::int64_t page, std::int64_t perPage, ChannelNameCache& names) {
    db::HeavyRead heavy;
    return runWholeUnionStatement(db, buildWholeUnionStatement(tables, filters, page, perPage), names);
}

}  // namespace vakor::calls
