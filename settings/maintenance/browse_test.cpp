// Browsing tables through the route on a database built from the schema: which names are
// allowed, the paging rules, which tables the filter applies to, and how values are shown.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/maintenance/maintenance_handlers.h"
#include "settings/maintenance/maintenance_store.h"
#include "settings/maintenance/testing/maintenance_test_support.h"

namespace vakor::maintenance {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::MaintenanceDatabase;
using Query = std::vector<std::pair<std::string, std::string>>;

// Chosen against the page sizes below: 50 per page gives five full pages and a sixth of 10 rows,
// and 200 per page leaves 60 for the second.
constexpr int kCalls = 260;

// kCalls calls in OfflineCallInfo_1403, numbered 1 to kCalls in CallerID; three of them carry
// "0912" in one of the filtered columns, a fourth only in a column the filter does not read.
// Two call-center messages carry it, one in each of two filtered columns.
class Browse : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one database. Rows added to these tables by a
    // test would change the totals the others expect.
    static void SetUpTestSuite() {
        fixture_ = new MaintenanceDatabase;
        ASSERT_TRUE(fixture_->test().addCallTable("OfflineCallInfo_1403"));
        ASSERT_TRUE(fixture_->test().addCallCenterTable("CallCenterMessage_2"));
        // The recursive query counts from 1 to kCalls and gives call i a CallID padded to twelve
        // digits, so text order equals number order. Duration also holds i, which lets the updates
        // below address single calls even after CallerID has been overwritten.
        fixture_->run(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kCalls) + ") "
            "INSERT INTO OfflineCallInfo_1403 (CallID, CallerID, Duration) SELECT printf('00000000-0000-4000-8000-%012d', i), "
            "CAST(i AS TEXT), i FROM n;"
            "UPDATE OfflineCallInfo_1403 SET CallNumbers = '09121112222' WHERE Duration = 1;"
            "UPDATE OfflineCallInfo_1403 SET CallerID = '0912' WHERE Duration = 2;"
            "UPDATE OfflineCallInfo_1403 SET PhoneBookName = 'x0912x' WHERE Duration = 3;"
            "UPDATE OfflineCallInfo_1403 SET CallCenterCid = '0912' WHERE Duration = 4;"
            "INSERT INTO OfflineCallInfo (CallID, CallNumbers) VALUES ('a', '0912'), ('b', '0300');"
            "INSERT INTO CallCenterMessage_2 (MessageID, RawMessage, CallNumber, CallerID, PhoneBookname, Co) VALUES "
            "  (1, 'RAW 0912', NULL, NULL, NULL, NULL), (2, NULL, NULL, NULL, 'pb0912', NULL), "
            "  (3, NULL, NULL, NULL, NULL, '0912'), (4, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO VF_VFCache (VF_Id, CacheKey, CacheValue, LastUpdate) VALUES "
            "  ('6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b', 'k0912', 'v', '2024-03-05 07:08:09'), "
            "  ('7f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b', 'k2', NULL, NULL);"
            "INSERT INTO OfflinePath (Path) VALUES ('D:\\0912'), ('E:\\Rec');");
    }
    static void TearDownTestSuite() {
        delete fixture_;
        fixture_ = nullptr;
    }

    // Calls the browse handler with a GET and an empty body, so the answers checked include its
    // status and error texts, not just the query result.
    static Answer browse(Query query) { return fixture_->call(dbadminBrowseHandler, "GET", "", std::move(query)); }

    static MaintenanceDatabase* fixture_;
};

MaintenanceDatabase* Browse::fixture_ = nullptr;

// An unusable paging value falls back to its default instead of failing. The first caller expected
// is (page - 1) * per_page + 1, so page 2 of 200 starts at 201. Call 2 has "0912" as CallerID, but
// no case starts a page with it.
TEST_F(Browse, PagesFollowThePagingRules) {
    struct Case {
        Query query;
        std::int64_t page, perPage;
        std::size_t rows;
        const char* firstCaller;
    };
    // 200 is the largest size accepted, and 201 gives the default 50, not 200. "25abc" counts as
    // 25 because its leading digits are read, while a page number too large for an integer counts
    // as 1. Page 7 lies past the end: it keeps its number and has no rows.
    const std::vector<Case> cases = {
        {{}, 1, 50, 50, "1"},
        {{{"per_page", "0"}}, 1, 50, 50, "1"},
        {{{"per_page", "200"}}, 1, 200, 200, "1"},
        {{{"per_page", "201"}}, 1, 50, 50, "1"},
        {{{"per_page", "500"}}, 1, 50, 50, "1"},
        {{{"per_page", "text"}}, 1, 50, 50, "1"},
        {{{"per_page", "-5"}}, 1, 50, 50, "1"},
        {{{"per_page", "25abc"}}, 1, 25, 25, "1"},
        {{{"page", "0"}}, 1, 50, 50, "1"},
        {{{"page", "-2"}}, 1, 50, 50, "1"},
        {{{"page", "text"}}, 1, 50, 50, "1"},
        {{{"page", "2"}}, 2, 50, 50, "51"},
        {{{"page", "2"}, {"per_page", "200"}}, 2, 200, 60, "201"},
        {{{"page", "6"}}, 6, 50, 10, "251"},
        {{{"page", "7"}}, 7, 50, 0, nullptr},
        {{{"page", "99999999999999999999"}}, 1, 50, 50, "1"},
    };
    for (const auto& c : cases) {
        Query query = c.query;
        query.emplace_back("table", "OfflineCallInfo_1403");
        auto answer = browse(query);
        // Taken from the case's own query, without the table added above, so a failure message
        // shows just the paging values.
        std::string name = json(c.query).dump();
        ASSERT_EQ(answer.status, 200) << name << ": " << answer.body;
        EXPECT_EQ(answer.body["ok"], true) << name;
        EXPECT_EQ(answer.body["total"], kCalls) << name;
        EXPECT_EQ(answer.body["page"], c.page) << name;
        EXPECT_EQ(answer.body["per_page"], c.perPage) << name;
        ASSERT_EQ(answer.body["rows"].size(), c.rows) << name;
        // A JSON null also has size 0, so the size check alone could not tell an empty page from
        // missing rows.
        ASSERT_TRUE(answer.body["rows"].is_array()) << name;
        // The page past the end has no first row to look into.
        if (!c.firstCaller) continue;
        auto columns = answer.body["columns"].get<std::vector<std::string>>();
        // Rows are plain arrays in column order, so the position of CallerID is found through the
        // column names.
        auto caller = std::find(columns.begin(), columns.end(), "CallerID") - columns.begin();
        EXPECT_EQ(answer.body["rows"][0][caller], c.firstCaller) << name;
    }
}

// The totals show where the filter works. In the monthly call table calls 1 to 3 match and call 4
// does not, since CallCenterCid is not searched; in the call-center table message 3 is left out
// because Co is not searched. Each of the last three tables holds two rows of which one contains
// "0912", so a total of 2 proves that the filter was ignored there.
TEST_F(Browse, TheFilterAppliesToNamedCallTablesAndCallCenterTablesOnly) {
    struct Case {
        const char* table;
        const char* filter;
        std::int64_t total;
    };
    const std::vector<Case> cases = {
        {"OfflineCallInfo_1403", "0912", 3},
        {"OfflineCallInfo_1403", "  0912 ", 3},
        {"OfflineCallInfo_1403", "", kCalls},
        {"OfflineCallInfo_1403", "nothing", 0},
        {"CallCenterMessage_2", "0912", 2},
        {"OfflineCallInfo", "0912", 2},
        {"VF_VFCache", "0912", 2},
        {"OfflinePath", "0912", 2},
    };
    for (const auto& c : cases) {
        auto answer = browse({{"table", c.table}, {"filter", c.filter}});
        ASSERT_EQ(answer.status, 200) << c.table << ": " << answer.body;
        EXPECT_EQ(answer.body["total"], c.total) << c.table << " / " << c.filter;
        // The total counts every matching row, while the rows stop at the default page size: 260
        // matches give 50 rows.
        EXPECT_EQ(answer.body["rows"].size(), static_cast<std::size_t>(std::min<std::int64_t>(c.total, 50))) << c.table;
    }
    // Checks the condition itself: the four columns share the single parameter @p1, so one value
    // is bound, and the filter text is put between % signs in that value, not in the SQL.
    auto where = browseWhere(*db::TableName::checked("CallCenterMessage_2", browsePatterns()), "x");
    EXPECT_EQ(where.text, "WHERE (RawMessage LIKE @p1 OR CallNumber LIKE @p1 OR CallerID LIKE @p1 OR PhoneBookname LIKE @p1)");
    EXPECT_EQ(where.params, db::Params{std::string("%x%")});
}

// Names must match in exact spelling: lower case, brackets, a missing suffix or text after a valid
// name is refused. Outer spaces are the exception, as the last check shows.
TEST_F(Browse, OnlyTheBrowsableTablesAreRead) {
    for (const char* table : {"", "User", "OfflineRecordServers", "VF_GeneralSetting", "CallCenterMessage",
                              "OfflineCallInfo_1403]; DROP TABLE OfflinePath; --", "offlinepath", " [OfflinePath]"}) {
        auto answer = browse({{"table", table}});
        EXPECT_EQ(answer.status, 400) << table;
        // The whole body is compared, so a refusal must keep every member of a normal answer, with
        // null lists and zero numbers.
        EXPECT_EQ(answer.body, json::parse(R"({"ok": false, "error": "نام جدول مجاز نیست", "columns": null,
            "rows": null, "total": 0, "page": 0, "per_page": 0})")) << table;
    }
    // An allowed name whose table does not exist is a different case from a refused name: status
    // 200 with ok false and its own message.
    auto missing = browse({{"table", "OfflineCallInfo_1399"}});
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body["ok"], false);
    EXPECT_EQ(missing.body["error"], "جدول در این دیتابیس یافت نشد");
    auto trimmed = browse({{"table", "  OfflinePath "}});
    EXPECT_EQ(trimmed.body["total"], 2);
}

// The first row has a value in each column and the second has NULL as CacheValue and LastUpdate,
// which must arrive as JSON null and not as empty text.
TEST_F(Browse, GuidsAndDateTimesAreShownAsText) {
    auto answer = browse({{"table", "VF_VFCache"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["columns"], json::array({"VF_Id", "CacheKey", "CacheValue", "LastUpdate"}));
    EXPECT_EQ(answer.body["rows"][0], json::array({"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", "k0912", "v",
                                                   "2024-03-05 07:08:09"}));
    EXPECT_EQ(answer.body["rows"][1][2], nullptr);
    EXPECT_EQ(answer.body["rows"][1][3], nullptr);
}

TEST_F(Browse, AStoredPasswordNeverLeavesTheServer) {
    // The suffix makes the name fit the browsable call tables, so the route reads it. The table
    // stays in the shared database until the suite ends; no other test here reads it.
    fixture_->run("CREATE TABLE OfflineCallInfo_Secret (Id INT, UserPassword NVARCHAR(100), Name NVARCHAR(10));"
                  "INSERT INTO OfflineCallInfo_Secret VALUES (1, 'U2FsdGVkX1+cipher', 'a'), (2, '', 'b'), (3, NULL, 'c');");
    auto answer = browse({{"table", "OfflineCallInfo_Secret"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Just the filled password is masked. The empty and the NULL one are shown as they are, so a
    // reader can still tell that none is stored.
    EXPECT_EQ(answer.body["rows"], json::parse(R"([[1, "••••••", "a"], [2, "", "b"], [3, null, "c"]])"));
    // Searches the whole answer as text, which would also catch the value outside its own column.
    EXPECT_EQ(answer.body.dump().find("cipher"), std::string::npos);
}

}  // namespace
}  // namespace vakor::maintenance
