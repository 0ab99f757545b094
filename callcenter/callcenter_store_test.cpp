// The call-center statements as text: the search's conditions and their parameter numbers, the
// sort, the page statement's paging markers, the table names a request may name, and the search
// form's reading.
#include "callcenter/callcenter_store.h"

#include <gtest/gtest.h>

namespace vakor::callcenter {
namespace {

using db::Param;
using db::Params;
using std::int64_t;
using std::string;

// Builds statements and requests in memory and compares their SQL text and parameters with written
// expectations; no database is opened. Most tests are a table of cases walked by one loop, which
// adds the case's name or input to a failure. Expected search conditions are written as kBase plus
// the filters' text, and the same loop cuts kBase off again to get what buildCCFilters must give.
// Text is compared character by character, so a change of spacing or brackets in a builder fails
// here even when the SQL means the same.
const string kBase = "WHERE (Status = 1) AND (IsDeleted = 0 OR IsDeleted IS NULL)";

// Starts from a request with no filter set and lets the case fill in the few fields it is about.
// The parameter is a plain function pointer: a generic lambda converts to it, but one that
// captures a variable does not compile.
CCSearchRequest with(void (*change)(CCSearchRequest&)) {
    CCSearchRequest r;
    change(r);
    return r;
}

// The number in a marker is the parameter's place in the list, so text and list are compared
// together. The phone uses one parameter for two columns, which is why the extension after it is
// @p2 and not @p3.
TEST(BuildCCWhere, NumbersParametersInTheFixedOrderOfTheConditions) {
    struct Case {
        const char* name;
        CCSearchRequest request;
        string where;
        Params params;
    };
    // Times without seconds cover whole minutes: a lone "08:30" as the start gives 083000 to
    // 235959, and a lone "09:15" as the end gives 000000 to 091559, so calls within 09:15 are
    // still found. Dates and times are bound as text, direction and durations as integers.
    const Case cases[] = {
        {"nothing: the base conditions alone", {}, kBase, {}},
        {"phone with ext", with([](auto& r) { r.phone = "912"; r.ext = "10"; }),
         kBase + " AND (CallNumber LIKE @p1 OR CallerID LIKE @p1) AND Ext LIKE @p2",
         {Param(string("%912%")), Param(string("%10%"))}},
        {"phone not trimmed, wildcards kept", with([](auto& r) { r.phone = " 9_%"; }),
         kBase + " AND (CallNumber LIKE @p1 OR CallerID LIKE @p1)", {Param(string("% 9_%%"))}},
        {"dates lose their dashes", with([](auto& r) { r.dateFrom = "2024-03-05"; r.dateTo = "2024-03-06"; }),
         kBase + " AND StartDate >= @p1 AND StartDate <= @p2", {Param(string("20240305")), Param(string("20240306"))}},
        {"from alone runs to the end of the day", with([](auto& r) { r.fromTime = "08:30"; }),
         kBase + " AND (StartTime >= @p1 AND StartTime <= @p2)", {Param(string("083000")), Param(string("235959"))}},
        {"to alone runs from midnight", with([](auto& r) { r.toTime = "09:15"; }),
         kBase + " AND (StartTime >= @p1 AND StartTime <= @p2)", {Param(string("000000")), Param(string("091559"))}},
        {"seconds are used as sent", with([](auto& r) { r.fromTime = "08:30:15"; r.toTime = "09:15:45"; }),
         kBase + " AND (StartTime >= @p1 AND StartTime <= @p2)", {Param(string("083015")), Param(string("091545"))}},
        {"direction x adds nothing", with([](auto& r) { r.direction = "x"; }), kBase, {}},
        {"direction 0 is the integer 0", with([](auto& r) { r.direction = "0"; }), kBase + " AND Direction = @p1",
         {Param(int64_t{0})}},
        {"durations passed on unchanged", with([](auto& r) { r.minDuration = "30"; r.maxDuration = "10"; }),
         kBase + " AND Duration >= @p1 AND Duration <= @p2", {Param(int64_t{30}), Param(int64_t{10})}},
        {"unreadable durations add nothing", with([](auto& r) { r.minDuration = "1.5"; r.maxDuration = " 9"; }), kBase,
         {}},
        {"not answered alone", with([](auto& r) { r.notAnswered = true; }), kBase + " AND (IsNotAnswer = 1)", {}},
        {"not answered leaves the numbering as it is",
         with([](auto& r) { r.phone = "912"; r.ext = "10"; r.notAnswered = true; }),
         kBase + " AND (CallNumber LIKE @p1 OR CallerID LIKE @p1) AND Ext LIKE @p2 AND (IsNotAnswer = 1)",
         {Param(string("%912%")), Param(string("%10%"))}},
        {"every filter in order", with([](auto& r) {
             // Only the end time is set, yet the time range takes two parameters, @p4 for midnight
             // and @p5 for 100059, so the direction lands on @p6. The fields are set in the order
             // of the conditions, but it is the builder that fixes that order.
             r.phone = "1";
             r.dateFrom = "2024-01-01";
             r.dateTo = "2024-01-02";
             r.toTime = "10:00";
             r.direction = "1";
             r.minDuration = "5";
             r.maxDuration = "50";
             r.ext = "2";
             r.notAnswered = true;
         }),
         kBase + " AND (CallNumber LIKE @p1 OR CallerID LIKE @p1) AND StartDate >= @p2 AND StartDate <= @p3 AND "
                 "(StartTime >= @p4 AND StartTime <= @p5) AND Direction = @p6 AND Duration >= @p7 AND "
                 "Duration <= @p8 AND Ext LIKE @p9 AND (IsNotAnswer = 1)",
         {Param(string("%1%")), Param(string("20240101")), Param(string("20240102")), Param(string("000000")),
          Param(string("100059")), Param(int64_t{1}), Param(int64_t{5}), Param(int64_t{50}), Param(string("%2%"))}},
    };
    for (const auto& c : cases) {
        db::WhereClause where = buildCCWhere(c.request);
        EXPECT_EQ(where.text, c.where) << c.name;
        EXPECT_EQ(where.params, c.params) << c.name;
        // The filters alone: the same conditions after the base ones, numbered alike.
        db::WhereClause filters = buildCCFilters(c.request);
        EXPECT_EQ(filters.params, c.params) << c.name;
        // What follows kBase is either empty or begins with " AND". Those four characters are
        // replaced by "WHERE", so " AND Direction = @p1" is expected as "WHERE Direction = @p1".
        // Without a filter the expected text is empty, not a bare WHERE.
        std::string rest = c.where.substr(kBase.size());
        EXPECT_EQ(filters.text, rest.empty() ? "" : "WHERE" + rest.substr(std::string(" AND").size())) << c.name;
    }
}

// No input is refused, and the two arguments fall back separately: "callerid" with "asc" still
// sorts ascending, only by StartDate instead. Both comparisons are case-sensitive, so "ASC" gives
// descending.
TEST(CCSort, MapsTheFourKeysAndFallsBackToDateDescending) {
    struct Case {
        const char* sortBy;
        const char* direction;
        const char* column;
        bool ascending;
    };
    const Case cases[] = {
        {"date", "asc", "StartDate", true},     {"time", "desc", "StartTime", false},
        {"direction", "asc", "Direction", true}, {"duration", "asc", "Duration", true},
        {"callerid", "asc", "StartDate", true},  {"DATE", "asc", "StartDate", true},
        {"date", "ASC", "StartDate", false},     {"date", "", "StartDate", false},
        {"", "sideways", "StartDate", false},
    };
    for (const auto& c : cases) {
        CCSort sort = ccSort(c.sortBy, c.direction);
        EXPECT_EQ(sort.column, c.column) << c.sortBy << " " << c.direction;
        EXPECT_EQ(sort.ascending, c.ascending) << c.sortBy << " " << c.direction;
    }
}

TEST(BuildCCPageStatement, OffsetAndRowCountFollowTheConditionsParameters) {
    db::WhereClause where = buildCCWhere(with([](auto& r) { r.phone = "912"; r.ext = "10"; }));
    // Page 3 of 50 skips (3 - 1) * 50 = 100 rows and fetches 50 + 1 = 51; the extra row only tells
    // whether another page follows. A single table must therefore offer up to 100 + 51 = 151 rows,
    // since all of them could sort before the other table's.
    web::Page page{3, 50};
    for (PageReading reading : {PageReading::PerTable, PageReading::Union}) {
        db::Statement s = buildCCPageStatement({"CallCenterMessage_1", "CallCenterMessage_2"}, where,
                                               ccSort("date", "desc"), page, reading);
        // The conditions already hold @p1 and @p2, so the offset is @p3 and the row count @p4.
        // Both readings must end with this same order, or switching between them would move
        // messages from one page to another.
        EXPECT_NE(s.sql.find("ORDER BY StartDate DESC, StartTime DESC, MessageID DESC, CCTableOrder DESC "
                             "OFFSET @p3 ROWS FETCH NEXT @p4 ROWS ONLY"),
                  string::npos)
            << s.sql;
        // An assertion that ends the test here, because the next lines index the list and would
        // read past its end if it were shorter.
        ASSERT_GE(s.params.size(), 4u);
        EXPECT_EQ(s.params[2], Param(int64_t{100}));
        EXPECT_EQ(s.params[3], Param(int64_t{51}));
        if (reading == PageReading::PerTable) {
            // Each table gives at most the rows up to one past the page's end.
            EXPECT_NE(s.sql.find("SELECT TOP (@p5) "), string::npos) << s.sql;
            // The row limit stands early in the text but its parameter comes last, which keeps the
            // first four the same in both readings. The two tables share the one @p5, so the list
            // does not grow with the number of tables.
            EXPECT_EQ(s.params, (Params{Param(string("%912%")), Param(string("%10%")), Param(int64_t{100}),
                                        Param(int64_t{51}), Param(int64_t{151})}));
        } else {
            EXPECT_EQ(s.params.size(), 4u);
            EXPECT_EQ(s.sql.find("TOP"), string::npos) << s.sql;
        }
    }
}

// The tie-break leaves out the column already sorted by: sorting by time continues with StartDate
// and does not name StartTime again. SQL Server refuses an ORDER BY that names a column twice.
TEST(BuildCCPageStatement, TiesAreBrokenByTheRestOfTheStartTheMessageIdAndTheTable) {
    struct Case {
        const char* sortBy;
        const char* direction;
        const char* order;
    };
    const Case cases[] = {
        {"date", "desc", "StartDate DESC, StartTime DESC, MessageID DESC, CCTableOrder DESC"},
        {"time", "asc", "StartTime ASC, StartDate ASC, MessageID ASC, CCTableOrder ASC"},
        {"direction", "asc", "Direction ASC, StartDate ASC, StartTime ASC, MessageID ASC, CCTableOrder ASC"},
        {"duration", "desc", "Duration DESC, StartDate DESC, StartTime DESC, MessageID DESC, CCTableOrder DESC"},
    };
    for (const auto& c : cases) {
        // The listing's conditions carry no parameters, so the offset is @p1 here.
        db::Statement s = buildCCPageStatement({"CallCenterMessage_1"}, listingWhere(), ccSort(c.sortBy, c.direction),
                                               web::Page{1, 50}, PageReading::Union);
        EXPECT_NE(s.sql.find("ORDER BY " + string(c.order) + " OFFSET @p1 ROWS"), string::npos) << s.sql;
    }
}

TEST(BuildCCPageStatement, APageFarPastTheEndKeepsItsOffsetWithinSixtyFourBits) {
    db::Statement s = buildCCPageStatement({"CallCenterMessage_1"}, listingWhere(), ccSort("date", "desc"),
                                           web::Page{web::kMaxPage, 500});
    ASSERT_EQ(s.params.size(), 3u);
    // The largest page with the largest page size must still multiply exactly: the offset is the
    // full product, and the per-table limit is that product plus the 501 rows fetched.
    EXPECT_EQ(s.params[0], Param(int64_t{(web::kMaxPage - 1) * 500}));
    EXPECT_EQ(s.params[1], Param(int64_t{501}));
    EXPECT_EQ(s.params[2], Param(int64_t{(web::kMaxPage - 1) * 500 + 501}));
    // Here the plain product would not fit in 64 bits, and signed overflow is undefined behaviour
    // in C++. The offset and the per-table limit are expected to stop at INT64_MAX instead of
    // wrapping to a negative number, which OFFSET would not accept.
    s = buildCCPageStatement({"CallCenterMessage_1"}, listingWhere(), ccSort("date", "desc"),
                             web::Page{INT64_MAX, INT64_MAX});
    EXPECT_EQ(s.params[0], Param(int64_t{INT64_MAX}));
    EXPECT_EQ(s.params[2], Param(int64_t{INT64_MAX}));
}

// Within brackets a single "]" ends the name, so it has to be doubled to stay part of it: "A]" is
// written [A]]]. Discovered names are not held to the client's pattern, so the builders must cope
// with spaces and brackets themselves.
TEST(TableNames, EveryNameIsBracketedWithItsClosingBracketsDoubled) {
    db::Statement page = buildCCPageStatement({"Old CallCenterMessage_]x"}, listingWhere(), ccSort("date", "desc"),
                                              web::Page{1, 50});
    EXPECT_NE(page.sql.find("FROM [Old CallCenterMessage_]]x]"), string::npos) << page.sql;
    db::Statement total = buildCCTotalStatement({"A]", "CallCenterMessage_1"}, buildCCFilters(with([](auto& r) { r.ext = "1"; })));
    // SUM over no rows is NULL, which ISNULL turns into 0 for a table where the filters select
    // nothing. Both tables use the same @p1, so a filter is bound once however many tables are
    // counted.
    EXPECT_EQ(total.sql, "SELECT SUM(TableRows) FROM (SELECT ISNULL(SUM(CASE WHEN Status = 1 AND (IsDeleted = 0 OR "
                         "IsDeleted IS NULL) THEN 1 ELSE 0 END), 0) AS TableRows FROM [A]]] WHERE Ext LIKE @p1 UNION "
                         "ALL SELECT ISNULL(SUM(CASE WHEN Status = 1 AND (IsDeleted = 0 OR IsDeleted IS NULL) THEN 1 "
                         "ELSE 0 END), 0) AS TableRows FROM [CallCenterMessage_1] WHERE Ext LIKE @p1) AS c");
    EXPECT_EQ(buildCCTableCountStatement("CallCenterMessage_]x").sql,
              "SELECT COUNT(*) FROM [CallCenterMessage_]]x] WHERE Status = 1 AND (IsDeleted = 0 OR IsDeleted IS NULL)");
}

// Shows that the two sources of names follow different rules: "OldCallCenterMessage_2" is read
// when it was discovered but refused when a client names it, because the pattern starts at the
// first character. "CallCenterMessageX" passes, as the underscore is not required.
TEST(SearchedTables, ANamedTableMustMatchThePatternAndReplacesTheDiscoveredOnes) {
    const std::vector<string> discovered = {"OldCallCenterMessage_2", "CallCenterMessage_1"};
    EXPECT_EQ(*searchedTables(discovered, ""), discovered);
    EXPECT_EQ(*searchedTables(discovered, "CallCenterMessage_9"), (std::vector<string>{"CallCenterMessage_9"}));
    EXPECT_EQ(*searchedTables(discovered, "CallCenterMessageX"), (std::vector<string>{"CallCenterMessageX"}));
    // Each name breaks the pattern in one way: no suffix, a character outside letters, digits and
    // underscore, something before the prefix, another case, and a Persian digit, which is not one
    // of 0 to 9.
    for (const char* refused : {"CallCenterMessage", "CallCenterMessage_1;x", "CallCenterMessage_1 x",
                                "CallCenterMessage_1]", "OldCallCenterMessage_2", "callcentermessage_1",
                                "CallCenterMessage_۱"}) {
        auto tables = searchedTables(discovered, refused);
        ASSERT_FALSE(tables.ok()) << refused;
        EXPECT_EQ(tables.error().message, "invalid table name");
    }
}

// A member of the wrong type does not fail the request; its field stays empty and so adds no
// condition. The number 1 as direction therefore searches both directions, and the number 5 as
// table reads every table.
TEST(ReadCCSearchRequest, TakesStringsOnlyAndCountsEmptyOnesAsAbsent) {
    auto request = readCCSearchRequest(nlohmann::json::parse(
        R"({"table":5,"phone":"0912","direction":1,"min_duration":"","max_duration":"60","ext":null,
            "sort_by":"time","sort_order":"asc","unknown":"x"})"));
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->table, "");
    EXPECT_EQ(request->phone, "0912");
    EXPECT_EQ(request->direction, "");
    EXPECT_EQ(request->minDuration, "");
    EXPECT_EQ(request->maxDuration, "60");
    EXPECT_EQ(request->ext, "");
    EXPECT_EQ(request->sortBy, "time");
    EXPECT_EQ(request->sortOrder, "asc");
    EXPECT_FALSE(request->notAnswered);
}

TEST(ReadCCSearchRequest, TheNotAnsweredBoxCountsWhenSentAsOneOrTrue) {
    struct Case {
        const char* body;
        bool ticked;
    };
    // The number is compared by value, so 1.0 counts like 1 while 2 does not. The text "1" is left
    // out, although direction and durations are sent as text.
    const Case cases[] = {
        {R"({"is_not_answer":1})", true},     {R"({"is_not_answer":true})", true},
        {R"({"is_not_answer":1.0})", true},   {R"({"is_not_answer":null})", false},
        {R"({"is_not_answer":0})", false},    {R"({"is_not_answer":false})", false},
        {R"({"is_not_answer":"1"})", false},  {R"({"is_not_answer":2})", false},
        {R"({})", false},
    };
    for (const auto& c : cases) {
        auto request = readCCSearchRequest(nlohmann::json::parse(c.body));
        ASSERT_TRUE(request.ok()) << c.body;
        EXPECT_EQ(request->notAnswered, c.ticked) << c.body;
    }
}

TEST(ReadCCSearchRequest, RefusesDatesAndTimesOfAnotherShapeWithAPersianMessage) {
    struct Case {
        const char* key;
        const char* value;
        const char* refusal;  // nullptr: accepted
    };
    // The shape has to be exact because the dashes are later just removed: "2024-3-5" would become
    // "202435", which does not compare with eight-digit dates. Ranges count too: month 13, day 00,
    // hour 24 and minute or second 60 are refused.
    const Case cases[] = {
        {"date_from", "2024-03-05", nullptr},  {"date_to", "2024-12-31", nullptr},
        {"date_from", "2024/03/05", kBadDateMessage}, {"date_to", "20240305", kBadDateMessage},
        {"date_from", "2024-3-5", kBadDateMessage},   {"date_to", "2024-13-01", kBadDateMessage},
        {"date_from", "2024-03-00", kBadDateMessage}, {"date_to", "۱۴۰۳-۰۱-۰۱", kBadDateMessage},
        {"date_from", "2024-03-05 ", kBadDateMessage}, {"date_to", "2024-03-05'--", kBadDateMessage},
        {"from", "08:30", nullptr},            {"to", "23:59:59", nullptr},
        {"from", "8:30", kBadTimeMessage},     {"to", "24:00", kBadTimeMessage},
        {"from", "08:60", kBadTimeMessage},    {"to", "08:30:60", kBadTimeMessage},
        {"from", "0830", kBadTimeMessage},     {"to", "08.30", kBadTimeMessage},
        {"from", "08:30:", kBadTimeMessage},   {"to", "ab:cd", kBadTimeMessage},
    };
    for (const auto& c : cases) {
        nlohmann::json body;
        // Assigning by key turns the fresh null value into an object with this one member, so each
        // case tests its field alone.
        body[c.key] = c.value;
        auto request = readCCSearchRequest(body);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(request.ok()) << c.key << "=" << c.value;
        } else {
            ASSERT_FALSE(request.ok()) << c.key << "=" << c.value;
            EXPECT_EQ(request.error().message, c.refusal) << c.key << "=" << c.value;
        }
    }
}

}  // namespace
}  // namespace vakor::callcenter
