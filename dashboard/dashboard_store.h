// Every statement of the dashboard. The calls of all call tables are read as one union whose
// branches each keep to the range by their own condition on the stored start; a call stored in
// several tables (or twice in one) is counted once, told apart as the call search tells calls
// apart: by start time to the second, dialled number and calling number, the row kept being the
// one of the table whose name sorts first, then the smallest call id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/day_figures.h"
#include "dashboard/statement_rows.h"
#include "server/core/civil_date.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::dashboard {

// The error of a call table whose name fails searchTableRe (calls/call_tables.h): `invalid table name "name"`.
// Every other function here takes tables that passed this check.
Status checkUnionTables(const std::vector<std::string>& tables);

// The union of the call tables for the days from `from` through `to`, each branch "SELECT
// <columns> FROM [table] WHERE GregorianStartSaveDateTime >= yyyyMMdd000000 AND
// GregorianStartSaveDateTime <= yyyyMMdd235959", as "WITH C AS (... UNION ALL ...)"; the caller
// appends its SELECT over C. No tables, or a name that fails the pattern, is an error.
Result<std::string> dashboardUnionCTE(const std::vector<std::string>& tables, std::string_view columns,
                                      CivilDate from, CivilDate to);

// Two ways of reading a span's calls each once, with the same result:
// - KeptRows numbers the rows of each call in the search's order and keeps the first: best where
//   many calls are stored twice (the days a live table also holds).
// - AllLessCopies counts every row, then takes away the copies, sought only among the rows whose
//   start second is held by more than one row (found through the start-time index): best where
//   copies are rare, as in the days of one yearly table.
enum class CopyRemoval { KeptRows, AllLessCopies };

// The calls of the span, each once, grouped by day, hour, type, channel and server.
Result<FigureMap> readDayFigures(db::Execer& db, const std::vector<std::string>& tables, DaySpan span,
                                 CopyRemoval removal = CopyRemoval::KeptRows);

// Each table's number of rows in the span, in the order of `tables`.
Result<std::vector<std::int64_t>> countTableRows(db::Execer& db, const std::vector<std::string>& tables, DaySpan span);

// Each table's number of rows of each day of the span that has any (day → counts in the order of
// `tables`).
Result<std::map<std::int64_t, std::vector<std::int64_t>>> countTableRowsByDay(
    db::Execer& db, const std::vector<std::string>& tables, DaySpan span);

// The newest stored start of all the tables; nullopt when they hold none.
Result<std::optional<std::int64_t>> newestStart(db::Execer& db, const std::vector<std::string>& tables);

// Every recorder server, or nullopt when the installation has no OfflineRecordServers table.
Result<std::optional<std::vector<RecorderServerRow>>> listRecorderServers(db::Execer& db);

// The statistics statements themselves, each one pass over the union of the range's calls with
// every call once: what the kept figures must always agree with (the tests and the benchmark
// compare them). A failed list other than the series is nullopt; servers are read only when the
// server table exists, days only when `withDays`.
Result<StatisticsRows> readStatisticsDirectly(db::Execer& db, const std::vector<std::string>& tables, CivilDate from,
                                              CivilDate to, bool withDays);

// The alerts statement itself: calls per channel and day from `from` through `to`, every call once.
Result<std::vector<ChannelDayRow>> readChannelDaysDirectly(db::Execer& db, const std::vector<std::string>& tables,
                                                           CivilDate from, CivilDate to);

}  // namespace vakor::dashboard
