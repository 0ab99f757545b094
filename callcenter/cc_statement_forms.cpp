/*
 * Builds the call-center statements without running them, each as a name with its SQL and
 * parameters. Only the discovery of message tables and of call tables reads the database, and a
 * failure of either ends the work with an error that names the step. One request with its filters
 * filled in feeds the search pages, counts and totals, while fixed sample values stand in for a
 * day, a start and a call id.
 */
#include "callcenter/cc_statement_forms.h"

#include "callcenter/callcenter_store.h"
#include "calls/call_tables.h"
#include "calls/search_query.h"

namespace vakor::callcenter {
namespace {

// A search with every filter the call-center page offers.
CCSearchRequest everyFilter() {
    // The table and the sort keep their defaults: the tables come from discovery and the sort is
    // passed to the page statements separately.
    CCSearchRequest request;
    request.phone = "0912";
    request.dateFrom = "2024-03-01";
    request.dateTo = "2024-03-31";
    request.fromTime = "08:00";
    request.toTime = "17:30";
    request.direction = "1";
    request.minDuration = "5";
    request.maxDuration = "600";
    request.ext = "101";
    request.notAnswered = true;
    return request;
}

constexpr std::int64_t kSampleDay = 20240315;
constexpr std::int64_t kSampleStart = 20240315101500;
const char* const kSampleCallId = "33221100-5544-7766-8899-aabbccddeeff";

// Takes the statement by value, so its SQL and parameters can be moved into the form.
db::StatementForm form(std::string name, db::Statement statement) {
    return {std::move(name), std::move(statement.sql), std::move(statement.params)};
}

}  // namespace

Result<std::vector<db::StatementForm>> statementForms(db::Execer& db) {
    std::vector<db::StatementForm> forms{{"discover message tables", kDiscoverCCTablesSql, {}}};
    auto discovered = discoverCallCenterTables(db);
    if (!discovered) return wrap("discover message tables", discovered.error());
    std::vector<std::string> tables = *discovered;
    // With no table found, one name is put in so that the table list handed to the builders is not
    // empty.
    if (tables.empty()) tables.push_back("CallCenterMessage_1");

    CCSearchRequest request = everyFilter();
    db::WhereClause where = buildCCWhere(request);
    db::WhereClause filters = buildCCFilters(request);
    // Page 2 rather than 1, so that there are earlier rows to pass over.
    web::Page page{2, kCCPages.defaultPerPage};
    for (const char* sortBy : {"date", "time", "direction", "duration"}) {
        CCSort sort = ccSort(sortBy, "asc");
        forms.push_back(form(std::string("search page by ") + sortBy, buildCCPageStatement(tables, where, sort, page)));
        forms.push_back(form(std::string("search page by ") + sortBy + " over the whole union",
                             buildCCPageStatement(tables, where, sort, page, PageReading::Union)));
    }
    forms.push_back(form("listing page", buildCCPageStatement(tables, listingWhere(), ccSort("date", "desc"), page)));
    forms.push_back(form("search count", buildCCCountStatement(tables, where)));
    forms.push_back(form("search total", buildCCTotalStatement(tables, filters)));
    // Both halves are split at the same day, one up to it and one after it.
    for (auto side : {db::TotalSplit::Side::NotAfter, db::TotalSplit::Side::After}) {
        forms.push_back(form(side == db::TotalSplit::Side::After ? "search total after a day" : "search total up to a day",
                             buildCCTotalStatement(tables, filters, db::TotalSplit{side, kSampleDay})));
    }
    auto discoveredCalls = calls::discoverTables(db);
    if (!discoveredCalls) return wrap("discover call tables", discoveredCalls.error());
    std::vector<std::string> callTables = calls::searchableTables(*discoveredCalls);
    if (callTables.empty()) callTables.push_back(std::string(calls::kCallTablePrefix));
    forms.push_back(form("call of a message", buildCallByIdStatement(callTables, kSampleCallId)));
    // The start is a number whose digits are the date and time, so 200 is two minutes: the window
    // runs from 20240315101300 to 20240315101700.
    forms.push_back(form("candidate calls of a message",
                         buildCandidateCallsStatement(callTables, {"01", kSampleStart - 200, kSampleStart + 200,
                                                                   {"09121234567", "101"}})));
    for (const auto& table : tables) {
        forms.push_back(form("messages of " + table, buildCCTableCountStatement(table)));
        forms.push_back(form("shape of " + table, buildCCShapeStatement(table, kSampleDay)));
    }
    return forms;
}

}  // namespace vakor::callcenter
