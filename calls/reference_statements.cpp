/*
 * Builds the page and the count from the same filter conditions and table union, so both start
 * from the same rows; the page keeps the row numbered 1 for each call, the count takes distinct
 * keys.
 */
#include "calls/reference_statements.h"

#include "calls/call_record.h"
#include "calls/one_row_per_call.h"

namespace vakor::calls {

db::Statement buildReferenceSearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                            std::int64_t page, std::int64_t perPage) {
    db::WhereClause where = buildWhereParams(filters);
    db::Statement statement;
    // The window count is taken before paging cuts the rows, so a page past the end has no row to
    // carry the total.
    statement.sql = "WITH Combined AS (" + unionOfTables(tables, where.text, callRowSelect) + "), Deduped AS (" +
                    numberedCallRows("Combined", "CallDateTime") +
                    ") SELECT COUNT(*) OVER () AS TotalCnt, d.* FROM Deduped d WHERE d.rn = 1 ORDER BY " +
                    searchOrder(getSortClause(filters));
    statement.params = std::move(where.params);
    if (perPage > 0) {
        statement.sql += "\n";
        // Page 3 at 40 a page skips 80 calls.
        db::appendPaging(statement, perPage * (page - 1), perPage);
    }
    return statement;
}

db::Statement buildReferenceCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters) {
    db::WhereClause where = buildWhereParams(filters);
    // DISTINCT treats NULLs as equal, so rows differing in none of the three columns count once
    // even without a number.
    return {"WITH Combined AS (" + unionOfTables(tables, where.text, callRowSelect) +
                ") SELECT COUNT(*) FROM (SELECT DISTINCT CallDateTime, DialedNumber, CallerID FROM Combined) d",
            std::move(where.params)};
}

}  // namespace vakor::calls
