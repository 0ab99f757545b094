/*
 * Gathers the SQL of the call features into one list of named statements with sample parameters;
 * apart from discovery, it builds them and does not send them. Discovery does run on the given
 * database, because its table names shape the forms that follow. Three fixed statements come
 * first, then those that span the whole set of tables, then a group for each table. One set of
 * filters and one sample start feed the search, count and export builders, so those forms differ
 * by builder, paging and start limits rather than by what is searched for.
 */
#include "calls/statement_forms.h"

#include "calls/call_store.h"
#include "calls/call_tables.h"
#include "calls/channel_names.h"
#include "calls/latest_page.h"
#include "calls/plans/best_rows.h"
#include "calls/plans/start_limited.h"
#include "calls/plans/whole_union.h"
#include "calls/reference_statements.h"
#include "calls/search_query.h"
#include "calls/search_totals.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// A search with every filter the calls page offers.
SearchFilters everyFilter() {
    // Sorting by duration makes the sort column a number, and the first entry of edges in
    // statementForms relies on that with its integer 60. A text column in sortBy would need a text
    // value there. Setting played to false is a filter in its own right, not the absence of one.
    SearchFilters filters;
    filters.phone = "0912";
    filters.dateFrom = "2024-03-01";
    filters.dateTo = "2024-03-31";
    filters.fromTime = "08:00";
    filters.toTime = "17:30";
    filters.type = "incoming";
    filters.minDuration = "5";
    filters.maxDuration = "600";
    filters.serverId = "1";
    filters.channelId = "3";
    filters.played = false;
    filters.sortBy = "duration";
    filters.sortOrder = "asc";
    return filters;
}

// A start is one integer of YYYYMMDDHHMMSS digits, here 2024-03-15 12:00:00, which lies inside the
// March range of everyFilter.
constexpr std::int64_t kSampleStart = 20240315120000;
constexpr std::int64_t kSamplePerPage = 50;
const char* const kSampleCallId = "33221100-5544-7766-8899-aabbccddeeff";

// Takes the statement by value so its text and parameters can be moved into the named form; the
// callers below pass temporaries.
db::StatementForm form(std::string name, db::Statement statement) {
    return {std::move(name), std::move(statement.sql), std::move(statement.params)};
}

}  // namespace

Result<std::vector<db::StatementForm>> statementForms(db::Execer& db) {
    std::vector<db::StatementForm> forms{{"discover call tables", kDiscoverTablesSql, {}},
                                         {"channel names", kChannelNamesSql, {}},
                                         {"record servers", kRecordServersSql, {}}};
    auto discovered = discoverTables(db);
    // A failed discovery ends the call with an error and drops the three forms already listed.
    if (!discovered) return wrap("discover call tables", discovered.error());
    std::vector<std::string> tables = searchableTables(*discovered);
    // Without a name here the union builders would get an empty list and the loop over tables
    // would add no form.
    if (tables.empty()) tables.push_back(std::string(kCallTablePrefix));

    SearchFilters filters = everyFilter();
    StartLimit limit{StartLimit::Side::AtOrBeforeOrNull, kSampleStart};
    forms.push_back(form("search page", buildReferenceSearchStatement(tables, filters, 2, kSamplePerPage)));
    forms.push_back(form("search page by start", buildWholeUnionStatement(tables, filters, 2, kSamplePerPage, limit)));
    forms.push_back(form("search count", buildReferenceCountStatement(tables, filters)));
    const std::pair<StartLimit::Side, const char*> sides[] = {
        {StartLimit::Side::AtOrAfter, "from a start"},       {StartLimit::Side::BeforeOrNull, "before a start"},
        {StartLimit::Side::AtOrBeforeOrNull, "up to a start"}, {StartLimit::Side::After, "after a start"},
    };
    for (const auto& [side, name] : sides) {
        forms.push_back(form(std::string("search count ") + name,
                             buildKeyCountStatement(tables, filters, StartLimit{side, kSampleStart})));
    }
    forms.push_back(form("search count kept part", buildKeptPartCountStatement(tables, filters, kSampleStart)));
    // The sort column is a number here; the calls' other sort columns are text.
    std::vector<OrderValues> edges = {{std::int64_t{60}, kSampleStart, std::string("0912"), std::string("3100")},
                                      {db::Null{}, db::Null{}, std::string(), std::string()}};
    forms.push_back(form("search candidate calls",
                         buildBestRowsCallsStatement(tables, filters, {kSampleStart, kSampleStart + 1}, true, edges)));
    forms.push_back(form("export candidate calls after a call",
                         buildBestRowsCallsStatement(tables, filters, {kSampleStart}, false, edges, edges[0])));
    using Side = StartLimit::Side;
    forms.push_back(form("export range", buildWholeUnionStatement(
                                             tables, filters, CallWindow{},
                                             StartLimits{{Side::Before, kSampleStart}, {Side::AtOrAfter, kSampleStart}})));
    forms.push_back(form("export calls without a start",
                         buildWholeUnionStatement(tables, filters, CallWindow{kSamplePerPage, kSamplePerPage},
                                                  StartLimits{{Side::Unknown, 0}})));
    // Each table adds ten forms. Two of them share the name "export best rows in ...", so a name
    // does not identify one form. With the 3 fixed forms and the 12 that span the tables, two
    // tables give 3 + 12 + 20 = 35.
    for (const auto& table : tables) {
        // 100 rows, as many as pages 1 and 2 hold together at 50 a page.
        forms.push_back(form("best rows in " + table, buildTableBestStatement(table, filters, kSamplePerPage * 2)));
        // Every sort value of an export's last call: a number, a text, and none.
        for (const auto& last : edges) {
            forms.push_back(form("export best rows in " + table, buildTableBestStatement(table, filters, 10, last)));
        }
        forms.push_back(form("start rank in " + table, buildStartRankStatement(table, filters, true, 10, limit)));
        forms.push_back(form("export rank in " + table,
                             buildStartRankStatement(table, filters, false, 10,
                                                     StartLimits{{Side::Known, 0}, {Side::After, kSampleStart}})));
        forms.push_back(form("newest start in " + table, buildStartEdgeStatement(table, true)));
        forms.push_back(form("table shape of " + table, buildTableShapeStatement(table, kSampleStart)));
        forms.push_back(form("latest calls in " + table, buildLatestStatement(table, 0, kSamplePerPage)));
        // This SQL and the next come as bare text rather than as a statement with parameters, so
        // their one parameter, the call id, is supplied here.
        forms.push_back({"mark played in " + table, markPlayedSql(table), {db::guidParam(kSampleCallId)}});
        forms.push_back({"call number in " + table, callNumberSql(table), {db::guidParam(kSampleCallId)}});
    }
    return forms;
}

}  // namespace vakor::calls
