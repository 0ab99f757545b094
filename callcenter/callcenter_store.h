// Every statement of the call-center messages: finding the message tables, the listing's and the
// search's page and count statements over the union of the tables, and the per-table counts.
// Values from a request travel as parameters; the only variable parts of the texts are table
// names (always bracketed with "]" doubled), sort columns and directions from the fixed lists
// here, and parameter markers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callcenter/cc_call_map.h"
#include "callcenter/cc_message.h"
#include "calls/call_record.h"
#include "callcenter/cc_search_request.h"
#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/kept_totals.h"
#include "server/db/statement.h"
#include "server/db/table_name.h"
#include "server/web/paging.h"

namespace vakor::callcenter {

// ccTableRe, "^CallCenterMessage[a-zA-Z0-9_]+$": a table name a client sends must match it.
inline constexpr db::TableNamePattern kCCTableRe{"CallCenterMessage", db::TableNamePattern::Suffix::Required};

// Listing and search pages: 50 by default, at most 500.
inline constexpr web::PageRules kCCPages{50, 500};

// Every base table whose name holds "CallCenterMessage_" anywhere, longest names first and names
// of one length in ascending order; not filtered by kCCTableRe. Empty when there is none.
// Asks the database every time.
inline constexpr const char* kDiscoverCCTablesSql =
    "SELECT TABLE_NAME, LEN(TABLE_NAME) AS nlen FROM INFORMATION_SCHEMA.TABLES "
    "WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME LIKE '%CallCenterMessage[_]%' "
    "ORDER BY nlen DESC, TABLE_NAME";
Result<std::vector<std::string>> discoverCallCenterTables(db::Execer& db);

// The tables a request reads: the one it names (which must match kCCTableRe, and is not looked up
// among the discovered ones), else every discovered table.
Result<std::vector<std::string>> searchedTables(const std::vector<std::string>& discovered, std::string_view named);

// The sort of a page: the column for "date", "time", "direction" or "duration" (anything else
// sorts by date) and "asc" or "desc" (anything but exactly "asc" is "desc"). Ties are broken in
// the same direction by the rest of the start (date, time), then the message id, then the table,
// so that pages fetched one by one neither repeat nor skip a message.
struct CCSort {
    std::string column;
    bool ascending = false;
};
CCSort ccSort(std::string_view sortBy, std::string_view direction);

// The listing's conditions: valid, not deleted messages.
db::WhereClause listingWhere();
// The search's conditions in their fixed order, parameters numbered from @p1: the two base
// conditions, then phone, dates, time of day, direction, durations, extension and, without a
// parameter, the not-answered box.
db::WhereClause buildCCWhere(const CCSearchRequest& request);
// The search's conditions after the two base ones, with the same parameters: what the total
// counts within.
db::WhereClause buildCCFilters(const CCSearchRequest& request);

// How the page statement reads the tables: PerTable first takes from each table only the rows up
// to the end of the page in the page's own order (through the start index when sorting by date),
// then orders their union; Union orders the whole union, as the page is defined. Both give the
// same rows in the same order.
enum class PageReading { PerTable, Union };

// The page statement: the messages' columns from every table (the where clause's parameters
// first), ordered by `sort`, then OFFSET and FETCH of one row more than the page, so the caller
// learns whether more exist. `tables` must not be empty.
db::Statement buildCCPageStatement(const std::vector<std::string>& tables, const db::WhereClause& where,
                                   const CCSort& sort, const web::Page& page,
                                   PageReading reading = PageReading::PerTable);
// The number of rows of the union, with the where clause's parameters, as the page is defined.
// `tables` must not be empty.
db::Statement buildCCCountStatement(const std::vector<std::string>& tables, const db::WhereClause& where);
// The same number as the sum of each table's count of valid, not deleted messages among the rows
// the filters (buildCCFilters; none for the listing) select. Counting the base conditions rather
// than selecting by them reads the rows in stored order instead of through the status index,
// which nearly every row passes. `tables` must not be empty.
// With `split`, only the messages on one side of a StartDate boundary (those without a date on
// the NotAfter side), the filters' parameters first.
db::Statement buildCCTotalStatement(const std::vector<std::string>& tables, const db::WhereClause& filters,
                                    std::optional<db::TotalSplit> split = std::nullopt);
// One table's rows, those dated after `boundary` (@p1), and its newest StartDate.
db::Statement buildCCShapeStatement(const std::string& table, std::int64_t boundary);
// The valid, not deleted messages of one table, as the count route is defined (the route itself
// counts each table with buildCCTotalStatement, which gives the same number).
db::Statement buildCCTableCountStatement(const std::string& table);

// The recorded calls of one message (cc_call_map.h), from the call tables (calls::searchableTables),
// as call rows (calls::callRowSelect). `callTables` must not be empty.
// The call the recorder matched to the message: its rows in every call table, by call id
// (GUID text, @p1), in table order.
db::Statement buildCallByIdStatement(const std::vector<std::string>& callTables, const std::string& callId);
// Calls that may be the message's: started between `fromStart` and `toStart` (stored starts,
// inclusive) on a channel whose exchange line (OfflineChannel.CallCenterCo) is `co`, and, when
// `numbers` is not empty, whose dialled or calling number is one of them.
struct CandidateQuery {
    std::string co;
    std::int64_t fromStart = 0;
    std::int64_t toStart = 0;
    std::vector<std::string> numbers;
};
db::Statement buildCandidateCallsStatement(const std::vector<std::string>& callTables, const CandidateQuery& query);
// Runs one of the two and reads the call rows (rows that do not read are left out).
Result<std::vector<calls::CallRecord>> queryMappedCalls(db::Execer& db, const db::Statement& statement);
// The calls of a message: the one the recorder matched (its call id, looked up in every call
// table) when it is found; else the candidates on the message's line within `window` of its start,
// nearest first (none without a line or a start). Empty when there are no call tables.
Result<std::vector<MappedCall>> findMessageCalls(db::Execer& db, const CCMapRequest& request,
                                                 std::chrono::seconds window);

// One page: at most perPage messages and whether more follow, with the rows that did not scan.
struct CCPage {
    ScannedMessages scanned;
    bool hasMore = false;
};

// Runs the page statement. A failure is the database's own error.
Result<CCPage> queryCCPage(db::Execer& db, const std::vector<std::string>& tables, const db::WhereClause& where,
                           const CCSort& sort, const web::Page& page);
// Runs the total statement over the filters. A failure is the database's own error.
Result<std::int64_t> queryCCTotal(db::Execer& db, const std::vector<std::string>& tables,
                                  const db::WhereClause& filters, std::optional<db::TotalSplit> split = std::nullopt);
// The same number as queryCCTotal, the part of it up to a day before the newest message kept in
// `kept` (see server/db/kept_totals.h): a page of a search already counted costs the newest
// day's count, not the whole tables'.
Result<std::int64_t> keptCCTotal(db::KeptTotals& kept, db::Execer& db, const std::vector<std::string>& tables,
                                 const db::WhereClause& filters);
// The kept totals the server's call-center routes share.
db::KeptTotals& processCCTotals();
// The sum of every table's valid, not deleted messages; a table whose count fails adds nothing.
std::int64_t countCCMessages(db::Execer& db, const std::vector<std::string>& tables);

}  // namespace vakor::callcenter
