#include "calls/latest_page.h"

#include <nlohmann/json.hpp>

#include "calls/call_record.h"
#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/search_query.h"
#include "server/web/response.h"

namespace vakor::calls {

db::Statement buildLatestStatement(const std::string& table, std::int64_t offset, std::int64_t perPage) {
    // CallID breaks ties of the start time, so that consecutive pages neither repeat nor skip a call.
    return {callRowSelect(table) +
                " ORDER BY GregorianStartSaveDateTime DESC, CallID OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY",
            {db::Param(offset), db::Param(perPage + 1)}};
}

Result<LatestAnswer> readLatestPage(db::Execer& db, std::int64_t offset, std::int64_t perPage, ChannelNameCache& names) {
    auto tables = discoverTables(db);
    if (!tables) return tables.error();
    // Only the table whose name sorts last is read, and only if its name may go into SQL.
    auto searchable = searchableTables(*tables);
    if (searchable.empty()) {
        nlohmann::ordered_json answer;
        answer["calls"] = nlohmann::ordered_json::array();
        answer["table"] = "";
        answer["has_more"] = false;
        return LatestAnswer{web::jsonText(answer), "", 0, false};
    }
    const std::string& table = searchable.back();

    db::Statement statement = buildLatestStatement(table, offset, perPage);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return rows.error();
    auto calls = scanCallRows(db, *rows, names);
    bool hasMore = static_cast<std::int64_t>(calls.size()) > perPage;
    if (hasMore) calls.resize(static_cast<std::size_t>(perPage));

    nlohmann::ordered_json answer;
    answer["calls"] = callsJson(calls);
    answer["table"] = table;
    answer["has_more"] = hasMore;
    return LatestAnswer{web::jsonText(answer), table, calls.size(), hasMore};
}

}  // namespace vakor::calls
