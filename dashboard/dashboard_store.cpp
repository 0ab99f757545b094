/*
 * Reads the calls of several tables as one SQL union and folds the result rows into counts and
 * durations. readDayFigures and the row counters bind the bounds of a DaySpan as parameters, while
 * dashboardUnionCTE and the direct reads write the dates as digits into the text through
 * dayRangeUnion. That second path checks the table names itself; the first, and newestStart, rely
 * on checkUnionTables having passed before. Statements that count each call once share the names C
 * for the union and D for the kept rows, and the SELECT appended last depends on them.
 */
#include "dashboard/dashboard_store.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

#include "calls/call_tables.h"
#include "calls/one_row_per_call.h"
#include "dashboard/dashboard_dates.h"
#include "server/core/stored_start.h"
#include "server/db/statement.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::dashboard {
namespace {

// Holds the start as one number of the form yyyyMMddHHmmss, so comparing numbers compares times,
// and integer division cuts it down to the hour or the day.
constexpr std::string_view kStart = "GregorianStartSaveDateTime";
constexpr std::string_view kServerTable = "OfflineRecordServers";

// The identity of a call as the search tells calls apart, and the table it was read from.
std::string identityColumns(const std::string& table) {
    // The table name travels as a text column because the choice between copies depends on it.
    // ISNULL gives a call stored with NULL in one table and an empty number in another the same
    // identity.
    return db::textLiteral(table) + " AS tbl, " + std::string(kStart) +
           " AS StartKey, ISNULL(CallNumbers, '') AS DialedNumber, ISNULL(CallerID, '') AS CallerID, CallID";
}

// D: only the row of each call that the search keeps (calls/one_row_per_call.h), from the rows C.
std::string keptRows() { return "D AS (SELECT r.* FROM (" + calls::numberedCallRows("C") + ") r WHERE r.rn = 1)"; }

// "SELECT <columns> FROM [table] <condition>" for every table, joined by UNION ALL.
std::string unionOf(const std::vector<std::string>& tables, const std::function<std::string(const std::string&)>& columns,
                    const std::string& condition) {
    // Stays empty when there are no tables, which would leave invalid SQL inside the parentheses
    // of a CTE, so callers must turn an empty list away first.
    std::string sql;
    for (const auto& table : tables) {
        if (!sql.empty()) sql += " UNION ALL ";
        sql += "SELECT " + columns(table) + " FROM " + db::bracketName(table) + " " + condition;
    }
    return sql;
}

// "SELECT <position> AS TableIndex, <columns> FROM [table] <rest>" for every table, joined by
// UNION ALL: the rows then say which table they count.
std::string tablePositionUnion(const std::vector<std::string>& tables, const std::string& columns,
                               const std::string& rest) {
    // The position is written into each branch because UNION ALL promises no order of rows. For
    // tables A and B the branches start "SELECT 0 AS TableIndex" and "SELECT 1 AS TableIndex".
    std::string sql;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (!sql.empty()) sql += " UNION ALL ";
        sql += "SELECT " + std::to_string(i) + " AS TableIndex, " + columns + " FROM " + db::bracketName(tables[i]) + " " +
               rest;
    }
    return sql;
}

// The whole days of a span, with the bounds as parameters @p1 and @p2.
std::string spanCondition(DaySpan span, db::Params& params) {
    // The first bound must be added before the last to get the names @p1 and @p2. Both ends are
    // inclusive, and the finished condition may be repeated in any number of branches without
    // adding parameters.
    std::string first = db::addParam(params, StoredStart::firstOfDay(span.first).digits());
    std::string last = db::addParam(params, StoredStart::lastOfDay(span.last).digits());
    return "WHERE " + std::string(kStart) + " >= " + first + " AND " + std::string(kStart) + " <= " + last;
}

// Pads with zeros to eight digits so that six time digits can be appended: 2024-03-01 gives
// 20240301, and with 000000 the bound 20240301000000.
std::string eightDigits(CivilDate date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08lld", static_cast<long long>(dateDigits(date)));
    return buffer;
}

// The way Go's %q writes a name: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    // The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 text, are not
    // negative and do not fall under the control character test; they are copied unchanged.
    for (unsigned char c : name) {
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    quoted += escaped;
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "\"";
}

// Keeps NULL apart from 0, so that calls without a channel or server form a group of their own.
std::optional<std::int64_t> nullableInt(const db::Value& value) {
    if (db::isNull(value)) return std::nullopt;
    return db::toInt(value);
}

std::optional<std::string> nullableText(const db::Value& value) {
    if (db::isNull(value)) return std::nullopt;
    return db::toString(value);
}

// The two positions must follow the order of the SELECT list that produced the row, as nothing
// here checks the column names.
Tally tallyAt(const std::vector<db::Value>& row, int calls, int duration) {
    return Tally{db::toInt(row[static_cast<std::size_t>(calls)]), db::toInt(row[static_cast<std::size_t>(duration)])};
}

// The columns of a result, or an error naming the first one missing.
Result<std::vector<int>> columnIndexes(const db::Rows& rows, std::initializer_list<std::string_view> names) {
    // The indexes come back in the order of `names`, not of the result's columns, so a caller can
    // address a column by its place in its own list.
    std::vector<int> indexes;
    for (auto name : names) {
        int index = rows.columnIndex(name);
        if (index < 0) return Error{"missing column " + std::string(name)};
        indexes.push_back(index);
    }
    return indexes;
}

// "WITH C AS (...)" over the days from `from` through `to`, as the union builder makes it, with
// each table's own columns.
Result<std::string> dayRangeUnion(const std::vector<std::string>& tables,
                                  const std::function<std::string(const std::string&)>& columns, CivilDate from,
                                  CivilDate to) {
    if (tables.empty()) return Error{"no OfflineCallInfo tables found"};
    // The names must pass before unionOf places them in the statement, as a table name cannot be a
    // parameter.
    if (auto checked = checkUnionTables(tables); !checked) return checked.error();
    // The bounds are part of the text, so the statement can be run without parameters. The time
    // digits 000000 and 235959 take in the whole of the first and the last day.
    std::string condition = "WHERE " + std::string(kStart) + " >= " + eightDigits(from) + "000000 AND " +
                            std::string(kStart) + " <= " + eightDigits(to) + "235959";
    return "WITH C AS (" + unionOf(tables, columns, condition) + ")";
}

// The union of the range's calls with the identity columns and `columns`, followed by the kept
// rows D, ready for a SELECT over D.
Result<std::string> keptRowsOf(const std::vector<std::string>& tables, const std::string& columns, CivilDate from,
                               CivilDate to) {
    auto withTable = [&](const std::string& table) { return identityColumns(table) + ", " + columns; };
    auto cte = dayRangeUnion(tables, withTable, from, to);
    if (!cte) return cte.error();
    // Ends after D without a SELECT, so a caller can append either a SELECT or a comma and a
    // further CTE.
    return *cte + ", " + keptRows();
}

}  // namespace

// Stops at the first name that fails. An empty list passes here; dayRangeUnion refuses it with an
// error of its own.
Status checkUnionTables(const std::vector<std::string>& tables) {
    for (const auto& table : tables) {
        if (!calls::matchesSearchTableRe(table)) return Error{"invalid table name " + quotedName(table)};
    }
    return {};
}

Result<std::string> dashboardUnionCTE(const std::vector<std::string>& tables, std::string_view columns,
                                      CivilDate from, CivilDate to) {
    // Gives each table the same columns and adds no identity columns, so copies of a call stay in
    // this union.
    return dayRangeUnion(tables, [&](const std::string&) { return std::string(columns); }, from, to);
}

Result<FigureMap> readDayFigures(db::Execer& db, const std::vector<std::string>& tables, DaySpan span,
                                 CopyRemoval removal) {
    FigureMap figures;
    // No tables or an empty span is an empty answer, not an error.
    if (tables.empty() || span.empty()) return figures;
    db::Params params;
    std::string condition = spanCondition(span, params);
    auto rowColumns = [](const std::string& table) {
        return identityColumns(table) + ", CallType, ChannelID, RecordServerID, Duration";
    };
    // Grouped by the hour (yyyyMMddHH) and whether the time digits pass 235959; durations summed
    // in 64 bits, as a long range of calls passes what a 32-bit sum holds.
    auto grouped = [](std::string_view sign, std::string_view rows) {
        // For a start of 20240301143005 the division leaves the hour key 2024030114 and the
        // remainder 143005, which is not past 235959, so Overflow is 0. The sign is a constant
        // column that tells the reading loop whether to add or take away the group.
        return "SELECT " + std::string(sign) +
               " AS Sign, HourKey, Overflow, CallType, ChannelID, RecordServerID, COUNT(*) AS Calls, SUM(Duration) AS Dur "
               "FROM (SELECT StartKey / " + std::to_string(StoredStart::kHourUnit) + " AS HourKey, CASE WHEN StartKey % " +
               std::to_string(StoredStart::kDayUnit) + " > " + std::to_string(StoredStart::kLastTimeOfDay) + " THEN 1 ELSE 0 END "
               "AS Overflow, CallType, ChannelID, RecordServerID, CAST(ISNULL(Duration, 0) AS BIGINT) AS Duration FROM " +
               std::string(rows) + ") g GROUP BY HourKey, Overflow, CallType, ChannelID, RecordServerID";
    };
    std::string sql;
    if (removal == CopyRemoval::KeptRows) {
        sql = "WITH C AS (" + unionOf(tables, rowColumns, condition) + "), " + keptRows() + " " +
              grouped("1", "D");
    } else {
        // S holds the start seconds found on more than one row, A all rows, C the rows at those
        // seconds and W their numbering within each call. Copies share their start second, so
        // looking only at S misses none. A call stored in two tables counts 2 in A and has one row
        // with rn 2 in W, which takes 1 away and leaves 1.
        std::string start(kStart);
        std::string shared = condition + " AND " + start + " IN (SELECT StartKey FROM S)";
        sql = "WITH S AS (SELECT StartKey FROM (" +
              unionOf(tables, [&](const std::string&) { return start + " AS StartKey"; }, condition) +
              ") s GROUP BY StartKey HAVING COUNT(*) > 1), A AS (" + unionOf(tables, rowColumns, condition) +
              "), C AS (" + unionOf(tables, rowColumns, shared) +
              "), W AS (" + calls::numberedCallRows("C") + ") " +
              grouped("1", "A") + " UNION ALL " + grouped("-1", "(SELECT * FROM W WHERE W.rn > 1) w");
    }
    auto rows = db.query(sql, params);
    if (!rows) return wrap("day figures", rows.error());
    // The order of this list fixes the numbers passed to `value` below: 0 is Sign, 1 is HourKey,
    // and so on to 7 for Dur. Change both together.
    auto at = columnIndexes(*rows, {"Sign", "HourKey", "Overflow", "CallType", "ChannelID", "RecordServerID", "Calls", "Dur"});
    if (!at) return wrap("day figures", at.error());
    const auto& i = *at;
    auto value = [&](const std::vector<db::Value>& row, std::size_t column) -> const db::Value& {
        return row[static_cast<std::size_t>(i[column])];
    };

    // The copies taken away leave groups of no calls behind; those are not groups.
    using GroupKey = std::tuple<std::int64_t, bool, std::optional<std::string>, std::optional<std::int64_t>,
                                std::optional<std::int64_t>>;
    // Merges the added and the subtracted rows of a group. A copy is taken from the group of its
    // own type, channel and server, where A counted it, so the result matches the kept rows even
    // when the copies differ in those columns.
    std::map<GroupKey, Tally> groups;
    for (const auto& row : rows->rows) {
        std::int64_t sign = db::toInt(value(row, 0)) < 0 ? -1 : 1;
        GroupKey key{db::toInt(value(row, 1)), db::toInt(value(row, 2)) != 0, nullableText(value(row, 3)),
                     nullableInt(value(row, 4)), nullableInt(value(row, 5))};
        Tally& tally = groups[key];
        // A tally may be negative for a while if the rows to take away arrive first; only the sum
        // after the loop counts.
        tally.calls += sign * db::toInt(value(row, 6));
        tally.durationSec += sign * db::toInt(value(row, 7));
    }
    for (const auto& [key, tally] : groups) {
        if (tally.calls == 0) continue;
        const auto& [hourKey, overflow, type, channel, server] = key;
        // Splits the hour key again: 2024030114 gives the day 20240301 and the hour 14.
        addGroup(figures, CallGroup{hourKey / 100, overflow, static_cast<int>(hourKey % 100), type, channel, server, tally});
    }
    return figures;
}

Result<std::vector<std::int64_t>> countTableRows(db::Execer& db, const std::vector<std::string>& tables, DaySpan span) {
    // Starts with a zero for each table, so the answer has one entry per table even when the query
    // is skipped. Rows are counted as stored, copies included.
    std::vector<std::int64_t> counts(tables.size(), 0);
    if (tables.empty() || span.empty()) return counts;
    db::Params params;
    std::string condition = spanCondition(span, params);
    auto rows = db.query(tablePositionUnion(tables, "COUNT(*) AS N", condition), params);
    if (!rows) return wrap("count table rows", rows.error());
    for (const auto& row : rows->rows) {
        std::int64_t index = db::toInt(row.at(0));
        // An index outside the list is ignored, which keeps the write inside the vector.
        if (index >= 0 && index < static_cast<std::int64_t>(counts.size())) {
            counts[static_cast<std::size_t>(index)] = db::toInt(row.at(1));
        }
    }
    return counts;
}

Result<std::map<std::int64_t, std::vector<std::int64_t>>> countTableRowsByDay(
    db::Execer& db, const std::vector<std::string>& tables, DaySpan span) {
    std::map<std::int64_t, std::vector<std::int64_t>> counts;
    if (tables.empty() || span.empty()) return counts;
    db::Params params;
    std::string condition = spanCondition(span, params);
    // Integer division drops the time digits, so 20240301143005 becomes 20240301. The whole
    // expression is repeated in GROUP BY because SQL Server does not accept a column alias there.
    std::string day = std::string(kStart) + " / " + std::to_string(StoredStart::kDayUnit);
    auto rows = db.query(tablePositionUnion(tables, day + " AS Day, COUNT(*) AS N", condition + " GROUP BY " + day), params);
    if (!rows) return wrap("count table rows by day", rows.error());
    for (const auto& row : rows->rows) {
        std::int64_t index = db::toInt(row.at(0));
        // Checked before the map is touched, so that a row passed over does not leave an empty day
        // behind.
        if (index < 0 || index >= static_cast<std::int64_t>(tables.size())) continue;
        auto& day = counts[db::toInt(row.at(1))];
        // The first row of a day fills it with zeros for all tables; for later rows the size is
        // already right and the counts stay as they are.
        day.resize(tables.size(), 0);
        day[static_cast<std::size_t>(index)] = db::toInt(row.at(2));
    }
    return counts;
}

Result<std::optional<std::int64_t>> newestStart(db::Execer& db, const std::vector<std::string>& tables) {
    std::optional<std::int64_t> newest;
    if (tables.empty()) return newest;
    // MAX without GROUP BY returns one row per table even when the table is empty; its value is
    // then NULL and is skipped below.
    std::string sql = unionOf(tables, [](const std::string&) { return "MAX(" + std::string(kStart) + ") AS Newest"; }, "");
    auto rows = db.query(sql);
    if (!rows) return wrap("newest start", rows.error());
    for (const auto& row : rows->rows) {
        if (row.empty() || db::isNull(row[0])) continue;
        std::int64_t start = db::toInt(row[0]);
        // The first value found is compared with itself, so no artificial starting value is
        // needed.
        newest = std::max(newest.value_or(start), start);
    }
    return newest;
}

Result<std::optional<std::vector<RecorderServerRow>>> listRecorderServers(db::Execer& db) {
    // A missing table gives nullopt, while a table without rows gives an empty list further down.
    if (!db::tableExists(db, kServerTable)) return std::optional<std::vector<RecorderServerRow>>();
    auto rows = db.query("SELECT ServerID, ISNULL(ServerName, '') AS ServerName FROM OfflineRecordServers");
    if (!rows) return wrap("recorder servers", rows.error());
    std::vector<RecorderServerRow> servers;
    for (const auto& row : rows->rows) servers.push_back({nullableInt(row.at(0)), db::toString(row.at(1))});
    return std::optional<std::vector<RecorderServerRow>>(std::move(servers));
}

Result<StatisticsRows> readStatisticsDirectly(db::Execer& db, const std::vector<std::string>& tables, CivilDate from,
                                              CivilDate to, bool withDays) {
    // Left open on purpose for a length and a closing parenthesis: on 20240301143005, "10)" cuts
    // 2024030114 and "8)" cuts 20240301.
    static constexpr std::string_view kDigits = "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)),1,";
    std::string granularity = dashboardGranularity(from, to);
    // The length sets the bucket: 10 digits reach to the hour, 8 to the day, 6 to the month, and 4
    // leave the year for any other granularity.
    std::string length = granularity == "hour" ? "10" : granularity == "day" ? "8" : granularity == "month" ? "6" : "4";
    StatisticsRows result;

    // Builds the union anew for each list with just the columns that list needs. `select` must
    // start with a space or a comma, as it is joined directly to the end of D.
    auto run = [&](const std::string& columns, std::string_view select) -> Result<db::Rows> {
        auto kept = keptRowsOf(tables, columns, from, to);
        if (!kept) return kept.error();
        return db.query(*kept + std::string(select));
    };

    auto series = run(std::string(kDigits) + length + ") AS Bucket, CallType, ChannelID, Duration",
                      " SELECT Bucket, COUNT(*) AS Calls, ISNULL(SUM(ISNULL(Duration,0)),0) AS Dur FROM D GROUP BY "
                      "Bucket ORDER BY Bucket");
    if (!series) return wrap("series", series.error());
    for (const auto& row : series->rows) result.series[db::toString(row.at(0))].add(tallyAt(row, 1, 2));

    // Equal counts are ordered by key, as the figures list them.
    if (auto types = run("CallType, Duration",
                         " SELECT ISNULL(CallType,'Unknown') AS T, COUNT(*) AS Calls, ISNULL(SUM(ISNULL(Duration,0)),0) "
                         "AS Dur FROM D GROUP BY CallType ORDER BY Calls DESC, T")) {
        // Set only once the query has succeeded, so an empty list means no calls and an unset one
        // means the read failed.
        result.types.emplace();
        for (const auto& row : types->rows) result.types->push_back({db::toString(row.at(0)), tallyAt(row, 1, 2)});
    }

    // Calls without a channel are left out here but still count in the series, so the two sums can
    // differ.
    if (auto channels = run("ChannelID, Duration",
                            " SELECT ChannelID, COUNT(*) AS Calls, ISNULL(SUM(ISNULL(Duration,0)),0) AS Dur FROM D "
                            "WHERE ChannelID IS NOT NULL GROUP BY ChannelID ORDER BY Calls DESC, ChannelID")) {
        result.channels.emplace();
        for (const auto& row : channels->rows) result.channels->push_back({db::toInt(row.at(0)), tallyAt(row, 1, 2)});
    }

    if (db::tableExists(db, kServerTable)) {
        // The leading comma adds Agg to the CTEs after D. The join starts from the server table,
        // so a server without calls is listed with zeros, and calls of a server not in that table
        // do not appear.
        if (auto servers = run("RecordServerID, Duration",
                               ", Agg AS (SELECT RecordServerID, COUNT(*) AS Calls, SUM(ISNULL(Duration,0)) AS Dur FROM D "
                               "GROUP BY RecordServerID) SELECT rs.ServerID, ISNULL(rs.ServerName,'') AS ServerName, "
                               "ISNULL(Agg.Calls,0) AS Calls, ISNULL(Agg.Dur,0) AS Dur FROM OfflineRecordServers rs "
                               "LEFT JOIN Agg ON Agg.RecordServerID = rs.ServerID ORDER BY Calls DESC, rs.ServerID")) {
            result.servers.emplace();
            for (const auto& row : servers->rows) {
                result.servers->push_back({nullableInt(row.at(0)), db::toString(row.at(1)), tallyAt(row, 2, 3)});
            }
        }
    }

    if (withDays) {
        // Always cut to eight digits, whatever the granularity of the series.
        if (auto days = run(std::string(kDigits) + "8) AS Day, Duration",
                            " SELECT Day, COUNT(*) AS Calls, ISNULL(SUM(ISNULL(Duration,0)),0) AS Dur FROM D GROUP BY "
                            "Day ORDER BY Day")) {
            result.days.emplace();
            for (const auto& row : days->rows) result.days->push_back({db::toString(row.at(0)), tallyAt(row, 1, 2)});
        }
    }
    return result;
}

Result<std::vector<ChannelDayRow>> readChannelDaysDirectly(db::Execer& db, const std::vector<std::string>& tables,
                                                           CivilDate from, CivilDate to) {
    auto kept = keptRowsOf(tables, "ChannelID, SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)),1,8) AS Day",
                           from, to);
    if (!kept) return kept.error();
    // A channel has no row for a day without calls, and the rows come in no set order.
    auto rows = db.query(*kept + " SELECT ChannelID, Day, COUNT(*) AS Calls FROM D WHERE ChannelID IS NOT NULL GROUP BY "
                                 "ChannelID, Day");
    if (!rows) return wrap("channel days", rows.error());
    std::vector<ChannelDayRow> result;
    for (const auto& row : rows->rows) result.push_back({db::toInt(row.at(0)), db::toString(row.at(1)), db::toInt(row.at(2))});
    return result;
}

}  // namespace vakor::dashboard
