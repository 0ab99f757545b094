// The other maintenance routes on a database built from the schema: the table lists, emptying
// the framework cache, rewriting a storage path prefix and the exchange-line report.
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
using testing::MaintenanceDatabase;

// Calls the remaining maintenance handlers on fresh databases and compares mostly whole JSON
// answers, so an extra or missing member fails too. Tests that change data also read the rows
// back, after refusals as well as after success. Several tests end by dropping the table they
// worked on, which must come last because the earlier requests need it. The cache and path routes
// then still answer 200 and name the missing table in the error member, whereas a refused request
// gets 400.
const char* const kPathsInvalid = "مقدار قدیم و جدید باید متفاوت و غیرخالی باشند";
const char* const kNotConfirmed = "این عملیات نیازمند تأیید صریح است";

// Always confirmed. dump() escapes the backslashes of Windows paths, so the handler reads them
// back exactly as given here.
std::string pathBody(const std::string& from, const std::string& to) {
    return json{{"from", from}, {"to", to}, {"confirm", true}}.dump();
}

TEST(MaintenanceTables, ListsCallAndCallCenterTablesAndTheCache) {
    MaintenanceDatabase fixture;
    ASSERT_TRUE(fixture.test().addCallTable("OfflineCallInfo_1403"));
    auto answer = fixture.call(dbadminTablesHandler, "GET", "");
    ASSERT_EQ(answer.status, 200);
    // Only OfflineCallInfo_1403 was added by this test; the other tables listed come with the
    // schema.
    EXPECT_EQ(answer.body, json::parse(R"({"ok": true, "callinfo_tables": ["OfflineCallInfo", "OfflineCallInfo_1403"],
        "cc_tables": ["CallCenterMessage_1"], "has_vf_cache": true})"));

    fixture.run("DROP TABLE OfflineCallInfo; DROP TABLE OfflineCallInfo_1403; DROP TABLE CallCenterMessage_1; "
                "DROP TABLE VF_VFCache;");
    auto empty = fixture.call(dbadminTablesHandler, "GET", "");
    // With no tables left the lists are null rather than [], and ok stays true: finding nothing is
    // not an error for this route.
    EXPECT_EQ(empty.body, json::parse(R"({"ok": true, "callinfo_tables": null, "cc_tables": null, "has_vf_cache": false})"));
}

TEST(ClearCache, EmptiesTheCacheOnlyWhenConfirmed) {
    MaintenanceDatabase fixture;
    fixture.run("INSERT INTO VF_VFCache (CacheKey) VALUES ('a'), ('b'), ('c');");
    // Only the JSON value true confirms. The text "true", the number 1 and a body that is not JSON
    // all get the same refusal, whereas the path route answers an unreadable body with an error of
    // its own.
    for (const char* body : {"", "{}", R"({"confirm": false})", R"({"confirm": "true"})", R"({"confirm": 1})", "null",
                             "not json"}) {
        auto refused = fixture.call(dbadminClearCacheHandler, "POST", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(refused.body, (json{{"ok", false}, {"error", kNotConfirmed}, {"affected", 0}})) << body;
    }
    // Checked before the confirmed request, so the 3 rows it then reports are the ones that
    // survived every refusal.
    EXPECT_EQ(fixture.rows("SELECT COUNT(*) FROM VF_VFCache"), std::vector<std::string>{"3"});

    auto cleared = fixture.call(dbadminClearCacheHandler, "POST", R"({"confirm": true})");
    ASSERT_EQ(cleared.status, 200) << cleared.body;
    EXPECT_EQ(cleared.body, (json{{"ok", true}, {"affected", 3}, {"message", "حافظه نهان VakorFrameWork پاک شد (3 سطر)"}}));
    EXPECT_EQ(fixture.rows("SELECT COUNT(*) FROM VF_VFCache"), std::vector<std::string>{"0"});

    fixture.run("DROP TABLE VF_VFCache;");
    auto missing = fixture.call(dbadminClearCacheHandler, "POST", R"({"confirm": true})");
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, (json{{"ok", false}, {"error", "جدول VF_VFCache در این دیتابیس یافت نشد"}, {"affected", 0}}));
}

// The old prefix matches as written: LIKE's wildcards and classes in it are ordinary characters.
TEST(PathRewrite, ReplacesOnlyPathsThatContainTheOldTextAsWritten) {
    // Each special path has a neighbour that a careless LIKE would also match: _ would accept the
    // X of RecX1, % would accept the 22 of Rec221, the class [R] would accept the plain R of
    // F:\Rec, and ! read as an escape would turn A!B into AB.
    const std::vector<std::string> paths = {"D:\\Rec_1\\a", "D:\\RecX1\\b", "D:\\Rec%1\\c", "D:\\Rec221\\d",
                                            "F:\\[R]ec\\e", "F:\\Rec\\f", "G:\\A!B\\g", "G:\\AB\\h"};
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> changed;  // the paths afterwards that differ from before
    };
    // The last case changes five paths and leaves F:\[R]ec\e alone, because a bracket stands
    // between its backslash and the R. The two G: paths do not contain the old text at all.
    const std::vector<Case> cases = {
        {"D:\\Rec_1", "E:\\Rec_1", {"E:\\Rec_1\\a"}},
        {"Rec%1", "Rec1", {"D:\\Rec1\\c"}},
        {"[R]ec", "Rec", {"F:\\Rec\\e"}},
        {"A!B", "AB", {"G:\\AB\\g"}},
        // Only the letter case changes.
        {"D:\\Rec_1", "D:\\REC_1", {"D:\\REC_1\\a"}},
        {"\\Rec", "\\Records", {"D:\\Records_1\\a", "D:\\RecordsX1\\b", "D:\\Records%1\\c", "D:\\Records221\\d",
                                "F:\\Records\\f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        MaintenanceDatabase fixture;
        for (const auto& path : paths) {
            // The path is bound as a parameter, so its special characters reach the column without
            // any quoting.
            ASSERT_TRUE(fixture.db().exec("INSERT INTO OfflinePath (Path) VALUES (@p1)", {path}));
        }
        auto answer = fixture.call(dbadminUpdatePathHandler, "POST", pathBody(c.from, c.to));
        ASSERT_EQ(answer.status, 200) << answer.body;
        auto after = fixture.rows("SELECT Path FROM OfflinePath");
        std::vector<std::string> changed;
        for (const auto& path : after) {
            // The last letter of each path is unique, so a rewritten path cannot be mistaken for
            // another original: [R]ec becomes F:\Rec\e, which differs from F:\Rec\f.
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) changed.push_back(path);
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(answer.body, (json{{"ok", true},
                                     {"affected", c.changed.size()},
                                     {"message", "مسیرها بهروزرسانی شد (" + std::to_string(c.changed.size()) + " سطر)"}}));
    }
}

TEST(PathRewrite, RefusesRequestsInOrderAndChangesNothing) {
    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    // The body is checked first, then the confirmation, then the values: empty values with confirm
    // false are answered as unconfirmed. Values are compared after trimming, so "  D:\Rec " and
    // "D:\Rec" with a tab count as equal, and absent values count as empty.
    const std::vector<Case> cases = {
        {"not json", "from=a", "بدشکل داده ورودی"},
        {"wrong type", R"({"from": 1, "to": "b", "confirm": true})", "بدشکل داده ورودی"},
        {"unconfirmed", R"({"from": "a", "to": "b"})", kNotConfirmed},
        {"confirm false before values", R"({"from": "", "to": "", "confirm": false})", kNotConfirmed},
        {"equal", pathBody("D:\\Rec", "D:\\Rec"), kPathsInvalid},
        {"equal after trimming", pathBody("  D:\\Rec ", "D:\\Rec\t"), kPathsInvalid},
        {"empty old", pathBody("  ", "D:\\Rec"), kPathsInvalid},
        {"empty new", pathBody("D:\\Rec", ""), kPathsInvalid},
        {"absent values", R"({"confirm": true})", kPathsInvalid},
    };
    MaintenanceDatabase fixture;
    fixture.run("INSERT INTO OfflinePath (Path) VALUES ('D:\\Rec\\a');");
    for (const auto& c : cases) {
        auto answer = fixture.call(dbadminUpdatePathHandler, "POST", c.body);
        EXPECT_EQ(answer.status, 400) << c.name;
        EXPECT_EQ(answer.body, (json{{"ok", false}, {"error", c.error}, {"affected", 0}})) << c.name;
    }
    EXPECT_EQ(fixture.rows("SELECT Path FROM OfflinePath"), std::vector<std::string>{"D:\\Rec\\a"});

    fixture.run("DROP TABLE OfflinePath;");
    // A valid request, so it passes all the checks above and gets as far as the missing table.
    auto missing = fixture.call(dbadminUpdatePathHandler, "POST", pathBody("a", "b"));
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body["error"], "جدول OfflinePath در این دیتابیس یافت نشد");
}

TEST(PathRewrite, ThePatternEscapesWildcards) {
    // Each of _, [, % and ! gets a ! in front, and the result is wrapped in % to match anywhere in
    // the path. The closing bracket stays bare, since it has no meaning in LIKE without an open
    // class.
    EXPECT_EQ(containsPattern("D:\\Rec_1[a]%!"), "%D:\\Rec!_1![a]!%!!%");
    auto statement = pathRewriteStatement("a", "b");
    // The old text is needed twice: plain as @p1, because REPLACE knows no wildcards, and as the
    // escaped pattern in @p3, which limits the update and its count to paths that contain it.
    EXPECT_EQ(statement.sql, "UPDATE [dbo].[OfflinePath] SET [Path] = REPLACE([Path], @p1, @p2) WHERE [Path] LIKE @p3 "
                             "ESCAPE '!'");
}

TEST(LineReport, ChannelsWithAndWithoutALineInChannelOrder) {
    MaintenanceDatabase fixture;
    // Inserted out of order on purpose: the expected lists follow RecordServerID, then CardID,
    // then ChannelNum, so "late" on server 2 comes last although it is inserted first.
    fixture.run("INSERT INTO OfflineChannel (RecordServerID, CardID, ChannelNum, Name, CallCenterCo) VALUES "
                "  (2, 1, 1, 'late', '301'), (1, 2, 1, ' second ', NULL), (1, 1, 2, 'b', '  '), (1, 1, 1, 'a', ' 201 '),"
                "  (1, 2, 2, NULL, '<b>7</b>');");
    auto answer = fixture.call(dbadminCoHandler, "GET", "");
    ASSERT_EQ(answer.status, 200);
    // Names and lines are trimmed, a line of blanks only counts as missing, and a NULL name
    // becomes empty text. Markup in a line is returned unchanged, so whoever displays the report
    // has to escape it.
    EXPECT_EQ(answer.body, json::parse(R"({"ok": true,
        "matched": [{"name": "a", "callcenter_co": "201"}, {"name": "", "callcenter_co": "<b>7</b>"},
                    {"name": "late", "callcenter_co": "301"}],
        "missing": [{"name": "b", "callcenter_co": ""}, {"name": "second", "callcenter_co": ""}]})"));

    fixture.run("DELETE FROM OfflineChannel;");
    // Empty lists are [] here, unlike the null of the table list.
    EXPECT_EQ(fixture.call(dbadminCoHandler, "GET", "").body,
              json::parse(R"({"ok": true, "matched": [], "missing": []})"));
    fixture.run("DROP TABLE OfflineChannel;");
    EXPECT_EQ(fixture.call(dbadminCoHandler, "GET", "").body,
              json::parse(R"({"ok": false, "error": "جدول کانالها در این دیتابیس یافت نشد", "matched": [], "missing": []})"));
}

}  // namespace
}  // namespace vakor::maintenance
