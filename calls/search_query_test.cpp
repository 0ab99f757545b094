/*
 * Checks, without a database, how a call search becomes SQL: filters are filled in by hand or read
 * from a JSON body, and the resulting text and parameters are compared with expected ones. The
 * first tests take the conditions, the sort clause and the JSON reading apart; the later ones look
 * for the same pieces inside whole statements. A marker such as @p2 means the second parameter, so
 * a filter added or moved in the builder renumbers whatever follows it, paging included.
 */
#include "calls/search_query.h"

#include "calls/plans/start_limited.h"
#include "calls/plans/whole_union.h"
#include "calls/reference_statements.h"
#include "calls/search_totals.h"

#include <gtest/gtest.h>

namespace vakor::calls {
namespace {

using db::Param;
using db::Params;
using std::int64_t;
using std::string;

// Characters 9 to 14 of a stored start are its time of day: 20240320083000 gives 083000, which the
// cast makes the number 83000. The text breaks off after BETWEEN because the two marker numbers
// depend on how many filters come before, so each case adds its own ending and the closing
// bracket.
const string kTime = "(CAST(SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 9, 6) AS INT) BETWEEN ";

// Text and parameters are both compared in full. Input that can't be read as a filter, such as the
// duration 5.0 or the type fax, must leave its condition out rather than match nothing.
TEST(BuildWhereParams, NumbersParametersInTheOrderTheFiltersAreAdded) {
    struct Case {
        const char* name;
        SearchFilters filters;
        string where;
        Params params;
    };
    // Lets a case set a few members inside the initializer list, where only an expression fits;
    // members left alone keep their defaults. The parameter is auto because each lambda has a type
    // of its own.
    auto with = [](auto change) {
        SearchFilters f;
        change(f);
        return f;
    };
    for (const Case& c : {
             // Without conditions the text is empty, not a lone WHERE, so a statement can append
             // it as it is.
             Case{"no filters", {}, "", {}},
             Case{"server only", with([](auto& f) { f.serverId = "3"; }), "WHERE RecordServerID = @p1",
                  {Param(int64_t{3})}},
             Case{"phone and from-date",
                  with([](auto& f) {
                      // The phone fills one parameter that two columns share, so @p1 appears twice
                      // and the date that follows is @p2, not @p3.
                      f.phone = "0912";
                      // A from-date starts at midnight: 2024-03-20 loses its dashes and gains
                      // 000000. A to-date gains 235959 instead, so that the last day is included
                      // whole.
                      f.dateFrom = "2024-03-20";
                  }),
                  "WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) AND GregorianStartSaveDateTime >= @p2",
                  {Param(string("%0912%")), Param(string("20240320000000"))}},
             Case{"LIKE wildcards in the phone are not escaped", with([](auto& f) { f.phone = "09_%"; }),
                  "WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1)", {Param(string("%09_%%"))}},
             Case{"to-date ends the day", with([](auto& f) { f.dateTo = "2024-03-21"; }),
                  "WHERE GregorianStartSaveDateTime <= @p1", {Param(string("20240321235959"))}},
             Case{"from-time only", with([](auto& f) { f.fromTime = "08:30"; }), "WHERE " + kTime + "@p1 AND @p2)",
                  {Param(string("083000")), Param(string("235959"))}},
             Case{"to-time only", with([](auto& f) { f.toTime = "17:00"; }), "WHERE " + kTime + "@p1 AND @p2)",
                  {Param(string("000000")), Param(string("170059"))}},
             Case{"a colon alone counts as empty", with([](auto& f) { f.fromTime = ":"; f.toTime = "06:00"; }),
                  "WHERE " + kTime + "@p1 AND @p2)", {Param(string("000000")), Param(string("060059"))}},
             Case{"type ALL", with([](auto& f) { f.type = "ALL"; }), "", {}},
             Case{"type all", with([](auto& f) { f.type = "all"; }), "", {}},
             Case{"unknown type", with([](auto& f) { f.type = "fax"; }), "", {}},
             Case{"type in any case", with([](auto& f) { f.type = "InCoMiNg"; }), "WHERE CallType = @p1",
                  {Param(string("Incoming_Call"))}},
             Case{"type outgoing_missed", with([](auto& f) { f.type = "outgoing_missed"; }), "WHERE CallType = @p1",
                  {Param(string("Outgoing_Missed_Call"))}},
             Case{"min duration abc", with([](auto& f) { f.minDuration = "abc"; }), "", {}},
             Case{"min duration with a leading space", with([](auto& f) { f.minDuration = " 5"; }), "", {}},
             Case{"min duration 5.0", with([](auto& f) { f.minDuration = "5.0"; }), "", {}},
             Case{"min duration +5", with([](auto& f) { f.minDuration = "+5"; }), "WHERE Duration >= @p1",
                  {Param(int64_t{5})}},
             Case{"max duration -1", with([](auto& f) { f.maxDuration = "-1"; }), "WHERE Duration <= @p1",
                  {Param(int64_t{-1})}},
             Case{"server id beyond 64 bits", with([](auto& f) { f.serverId = "99999999999999999999"; }), "", {}},
             Case{"channel only", with([](auto& f) { f.channelId = "7"; }), "WHERE ChannelID = @p1",
                  {Param(int64_t{7})}},
             Case{"channel all", with([](auto& f) { f.channelId = "all"; }), "", {}},
             Case{"unreadable channel", with([](auto& f) { f.channelId = "7; DROP TABLE x"; }), "", {}},
             Case{"played", with([](auto& f) { f.played = true; }), "WHERE Played = @p1", {Param(true)}},
             Case{"not played takes calls never marked", with([](auto& f) { f.played = false; }),
                  "WHERE (Played = @p1 OR Played IS NULL)", {Param(false)}},
             Case{"server, channel and not played",
                  with([](auto& f) {
                      // Set in the opposite order to the one expected: the numbering follows the
                      // builder, not the assignments.
                      f.played = false;
                      f.channelId = "-2";
                      f.serverId = "1";
                  }),
                  "WHERE RecordServerID = @p1 AND ChannelID = @p2 AND (Played = @p3 OR Played IS NULL)",
                  {Param(int64_t{1}), Param(int64_t{-2}), Param(false)}},
             Case{"every filter, in the fixed order",
                  with([](auto& f) {
                      f.serverId = "2";
                      f.maxDuration = "600";
                      f.minDuration = "10";
                      f.type = "voice";
                      // A to-time covers its whole minute, so 18:00 becomes 180059, while the
                      // from-time 08:00 becomes 080000. With only one of the two set, the other
                      // end is 000000 or 235959, so BETWEEN has both its bounds.
                      f.toTime = "18:00";
                      f.fromTime = "08:00";
                      f.dateTo = "2024-03-31";
                      f.dateFrom = "2024-03-01";
                      f.phone = "21";
                      f.channelId = "4";
                      f.played = true;
                  }),
                  "WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) AND GregorianStartSaveDateTime >= @p2 AND "
                  "GregorianStartSaveDateTime <= @p3 AND " +
                      kTime +
                      "@p4 AND @p5) AND CallType = @p6 AND Duration >= @p7 AND Duration <= @p8 AND RecordServerID = @p9"
                      " AND ChannelID = @p10 AND Played = @p11",
                  {Param(string("%21%")), Param(string("20240301000000")), Param(string("20240331235959")),
                   Param(string("080000")), Param(string("180059")), Param(string("Voice_Call")), Param(int64_t{10}),
                   Param(int64_t{600}), Param(int64_t{2}), Param(int64_t{4}), Param(true)}},
         }) {
        db::WhereClause where = buildWhereParams(c.filters);
        EXPECT_EQ(where.text, c.where) << c.name;
        EXPECT_EQ(where.params, c.params) << c.name;
    }
}

// Column names and directions can't be sent as parameters, so what the user sends may only select
// from known values. An unknown or empty column falls back to CallDateTime, and a direction other
// than asc, in any letter case, becomes desc.
TEST(GetSortClause, ChoosesColumnAndDirectionFromFixedLists) {
    struct Case {
        const char* sortBy;
        const char* sortOrder;
        const char* column;
        const char* direction;
    };
    for (const Case& c : {
             Case{"date", "desc", "CallDateTime", "desc"},
             Case{"time", "asc", "CallDateTime", "asc"},
             Case{"Duration", "ASC", "DurationSec", "asc"},
             Case{"dialed", "up", "DialedNumber", "desc"},
             Case{"caller", "", "CallerID", "desc"},
             Case{"type", "desc", "CallType", "desc"},
             Case{"card", "asc", "CardID", "asc"},
             Case{"channel", "asc", "ChannelID", "asc"},
             Case{"", "asc", "CallDateTime", "asc"},
             Case{"CallID; DROP TABLE x", "asc", "CallDateTime", "asc"},
         }) {
        SearchFilters filters;
        filters.sortBy = c.sortBy;
        filters.sortOrder = c.sortOrder;
        SortClause sort = getSortClause(filters);
        EXPECT_EQ(sort.column, c.column) << c.sortBy;
        EXPECT_EQ(sort.direction, c.direction) << c.sortOrder;
    }
}

// A member of the wrong JSON type counts as absent and isn't converted: the number 20240320 gives
// an empty date and the number 5 an empty minimum duration, so neither filters. One badly typed
// member doesn't spoil the rest of the body.
TEST(BuildSearchFilters, TakesOnlyStringValues) {
    auto filters = buildSearchFilters(nlohmann::json::parse(R"({
        "phone": " 0912 ", "date_from": 20240320, "date_to": null, "from": true, "to": "17:00",
        "type": "incoming", "min_duration": 5, "max_duration": "60", "server_id": "1", "sort_by": 3
    })"));
    EXPECT_EQ(filters.phone, " 0912 ");  // not trimmed
    EXPECT_EQ(filters.dateFrom, "");
    EXPECT_EQ(filters.dateTo, "");
    EXPECT_EQ(filters.fromTime, "");
    EXPECT_EQ(filters.toTime, "17:00");
    EXPECT_EQ(filters.type, "incoming");
    EXPECT_EQ(filters.minDuration, "");
    EXPECT_EQ(filters.maxDuration, "60");
    EXPECT_EQ(filters.serverId, "1");
    EXPECT_EQ(filters.sortBy, "date");
    EXPECT_EQ(filters.sortOrder, "desc");

    auto empty = buildSearchFilters(nlohmann::json::parse(R"({"sort_by": "", "sort_order": ""})"));
    EXPECT_EQ(empty.sortBy, "");  // an empty string stays empty; the sort clause handles it
    EXPECT_EQ(empty.sortOrder, "");
    EXPECT_EQ(toJson(buildSearchFilters(nlohmann::json::object())).dump(),
              R"({"phone":"","date_from":"","date_to":"","from":"","to":"","type":"","min_duration":"",)"
              R"("max_duration":"","server_id":"","sort_by":"date","sort_order":"desc"})");
}

// The channel may come as a whole number or as text and is kept as text either way, so 12 and "12"
// give the same filter. The played mark has to be a real boolean: the text true and the number 1
// leave it unset.
TEST(BuildSearchFilters, TakesTheChannelAsNumberOrTextAndPlayedOnlyAsABoolean) {
    struct Case {
        const char* body;
        const char* channelId;
        // Three states: no filter, played and not played. Comparing optionals tells an unset mark
        // from false, which would add a condition of its own.
        std::optional<bool> played;
        const char* echoed;  // the new members of the echo, in order
    };
    for (const Case& c : {
             Case{R"({})", "", std::nullopt, ""},
             Case{R"({"channel_id": 12, "played": true})", "12", true, R"("channel_id":"12","played":true)"},
             Case{R"({"channel_id": "12", "played": false})", "12", false, R"("channel_id":"12","played":false)"},
             Case{R"({"channel_id": "all"})", "all", std::nullopt, R"("channel_id":"all")"},
             Case{R"({"channel_id": "", "played": null})", "", std::nullopt, ""},
             Case{R"({"channel_id": 2.5, "played": "true"})", "", std::nullopt, ""},
             Case{R"({"channel_id": [3], "played": 1})", "", std::nullopt, ""},
             Case{R"({"channel_id": 18446744073709551615})", "18446744073709551615", std::nullopt,
                  R"("channel_id":"18446744073709551615")"},
         }) {
        SearchFilters filters = buildSearchFilters(nlohmann::json::parse(c.body));
        EXPECT_EQ(filters.channelId, c.channelId) << c.body;
        EXPECT_EQ(filters.played, c.played) << c.body;
        std::string echo = toJson(filters).dump();
        // The comma is added only when the case echoes something; otherwise an empty echo would
        // expect two commas in a row. Because sort_by must then follow server_id directly, a match
        // also proves that nothing was written between them.
        std::string tail = R"("server_id":"",)" + std::string(c.echoed) + (*c.echoed ? "," : "") +
                           R"("sort_by":"date","sort_order":"desc"})";
        EXPECT_NE(echo.find(tail), std::string::npos) << c.body << ": " << echo;
    }
    // A number beyond 64 bits is kept as sent and filters nothing.
    SearchFilters huge = buildSearchFilters(nlohmann::json::parse(R"({"channel_id": 18446744073709551615})"));
    // 18446744073709551615 fits an unsigned 64-bit integer but not the signed one used as a
    // parameter, so the condition is left out, as for an unreadable channel.
    EXPECT_EQ(buildWhereParams(huge).text, "");
}

// The offset is the number of rows on the pages before: page 3 with 50 a page skips (3 - 1) * 50 =
// 100. The one filter takes @p1, so the paging markers move on to @p2 and @p3.
TEST(BuildSearchStatement, PagingParametersFollowTheFilterParameters) {
    struct Case {
        const char* name;
        SearchFilters filters;
        int64_t page, perPage;
        const char* paging;
        Params tail;  // the paging parameters
    };
    SearchFilters server;
    server.serverId = "3";
    for (const Case& c : {
             Case{"no filters", {}, 1, 100, "OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY", {Param(int64_t{0}), Param(int64_t{100})}},
             Case{"one filter, page 3", server, 3, 50, "OFFSET @p2 ROWS FETCH NEXT @p3 ROWS ONLY",
                  {Param(int64_t{100}), Param(int64_t{50})}},
         }) {
        db::Statement statement = buildReferenceSearchStatement({"OfflineCallInfo"}, c.filters, c.page, c.perPage);
        EXPECT_NE(statement.sql.find(std::string("\n") + c.paging), std::string::npos) << c.name << "\n" << statement.sql;
        // ASSERT stops the test here, since stepping back two from the end of a shorter list would
        // be undefined behaviour.
        ASSERT_GE(statement.params.size(), 2u) << c.name;
        EXPECT_EQ(Params(statement.params.end() - 2, statement.params.end()), c.tail) << c.name;
    }
    // A page size of 0 asks for all the rows: no OFFSET clause is written and, with no filter
    // either, no parameter is left.
    db::Statement all = buildReferenceSearchStatement({"OfflineCallInfo"}, {}, 1, 0);
    EXPECT_EQ(all.sql.find("OFFSET"), std::string::npos);
    EXPECT_TRUE(all.params.empty());
}

TEST(BuildSearchStatement, EveryTableCarriesTheSameWhereText) {
    SearchFilters filters;
    filters.phone = "0912";
    db::Statement statement = buildReferenceSearchStatement({"OfflineCallInfo_A", "OfflineCallInfo_B"}, filters, 1, 10);
    EXPECT_NE(statement.sql.find("FROM [OfflineCallInfo_A] WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) UNION ALL "),
              std::string::npos)
        << statement.sql;
    EXPECT_NE(statement.sql.find("FROM [OfflineCallInfo_B] WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1)"),
              std::string::npos);
    // One phone value serves both tables, followed by the offset and the page size; a phone
    // parameter for each table would make four.
    EXPECT_EQ(statement.params.size(), 3u);
}

// OFFSET paging needs a full order: if calls of equal duration could come in any order, one might
// show up on two pages and another on none. The start, dialled number and caller complete the
// order, all in the chosen direction, and a column that already leads isn't named again.
TEST(BuildSearchStatement, OrdersByTheSortColumnThenTheRestOfTheCallKey) {
    struct Case {
        const char* sortBy;
        const char* sortOrder;
        const char* orderBy;
    };
    for (const Case& c : {
             Case{"date", "desc", "ORDER BY d.CallDateTime desc, d.DialedNumber desc, d.CallerID desc"},
             Case{"time", "asc", "ORDER BY d.CallDateTime asc, d.DialedNumber asc, d.CallerID asc"},
             Case{"caller", "asc", "ORDER BY d.CallerID asc, d.CallDateTime asc, d.DialedNumber asc"},
             Case{"duration", "desc",
                  "ORDER BY d.DurationSec desc, d.CallDateTime desc, d.DialedNumber desc, d.CallerID desc"},
         }) {
        SearchFilters filters;
        filters.sortBy = c.sortBy;
        filters.sortOrder = c.sortOrder;
        db::Statement statement = buildReferenceSearchStatement({"OfflineCallInfo"}, filters, 1, 10);
        EXPECT_NE(statement.sql.find(std::string(c.orderBy) + "\nOFFSET"), std::string::npos)
            << c.sortBy << "\n" << statement.sql;
    }
}

// The channel and played conditions reach every statement the search runs, with the same
// parameters as the conditions alone, before any limit or paging parameter.
TEST(SearchStatements, EveryFormCarriesTheChannelAndPlayedConditions) {
    SearchFilters filters;
    filters.channelId = "3";
    filters.played = false;
    const std::vector<string> tables = {"OfflineCallInfo", "OfflineCallInfo_1403"};
    const StartLimit limit{StartLimit::Side::AtOrAfter, 20240301000000};
    // Each form is built with the same two filters, and the ones with a start limit must put its
    // value after theirs. The start rank covers a single table, so it gets only the second one.
    const std::pair<const char*, db::Statement> forms[] = {
        {"page", buildReferenceSearchStatement(tables, filters, 2, 10)},
        {"page by start", buildWholeUnionStatement(tables, filters, 2, 10, limit)},
        {"count", buildReferenceCountStatement(tables, filters)},
        {"key count", buildKeyCountStatement(tables, filters, limit)},
        {"start rank", buildStartRankStatement(tables[1], filters, true, 5, limit)},
    };
    for (const auto& [name, statement] : forms) {
        EXPECT_NE(statement.sql.find("WHERE ChannelID = @p1 AND (Played = @p2 OR Played IS NULL)"), std::string::npos)
            << name << "\n" << statement.sql;
        ASSERT_GE(statement.params.size(), 2u) << name;
        EXPECT_EQ(Params(statement.params.begin(), statement.params.begin() + 2), (Params{Param(int64_t{3}), Param(false)}))
            << name;
    }
}

TEST(SearchableTables, KeepsOnlyNamesThatMayGoIntoSql) {
    // A space, bracket or quote in a name drops it without an error, since table names become part
    // of the SQL text. The order given is kept: OfflineCallInfo10 stays ahead of OfflineCallInfo2.
    EXPECT_EQ(searchableTables({"OfflineCallInfo", "OfflineCallInfo10", "OfflineCallInfo2", "OfflineCallInfo x]; --",
                                "OfflineCallInfo_Archive", "OfflineCallInfo'"}),
              (std::vector<std::string>{"OfflineCallInfo", "OfflineCallInfo10", "OfflineCallInfo2",
                                        "OfflineCallInfo_Archive"}));
}

}  // namespace
}  // namespace vakor::calls
