#include "calls/call_search.h"

#include "calls/call_tables.h"
#include "calls/channel_names.h"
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

Result<SearchPage> searchTables(db::Execer& db, std::int64_t page, std::int64_t perPage, const SearchFilters& filters,
                                ChannelNameCache& names) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return SearchPage{};

    Statement statement = buildSearchStatement(tables, filters, page, perPage);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return wrap("search query", rows.error());

    SearchPage result;
    result.calls = scanCallRows(db, *rows, names, &result.total);
    return result;
}

Result<std::int64_t> buildCountQuery(db::Execer& db, const SearchFilters& filters) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return std::int64_t{0};

    Statement statement = buildCountStatement(tables, filters);
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return wrap("count query", row.error());
    if (row->values.empty()) return Error{"count query: no value"};
    return db::toInt(row->values[0]);
}

}  // namespace vakor::calls
