// The recorder area's handlers over a real schema database: what each save writes, column by
// column, what each refusal answers, and when a server may be removed.
#include "settings/recorder/recorder_handlers.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"
#include "settings/general/testing/settings_test_support.h"
#include "settings/recorder/recorder_store.h"

namespace vakor::recorder {
namespace {

using nlohmann::json;
using general_settings::testing::opensslDecrypt;
using general_settings::testing::testCipherKey;

// SetUp gives this server the number 7, hangs kPath under it by this key and ties kChannel to it
// by the number.
constexpr const char* kServer = "a1000000-0000-4000-8000-000000000001";
constexpr const char* kOtherServer = "a1000000-0000-4000-8000-000000000002";
constexpr const char* kPath = "b1000000-0000-4000-8000-000000000001";
constexpr const char* kChannel = "c1000000-0000-4000-8000-000000000001";
// A well-formed GUID that no seeded row has as its VF_Id, so a 404 for it comes from the lookup
// and not from the shape of the key.
constexpr const char* kUnknown = "f0000000-0000-4000-8000-0000000000ff";
// Must stay equal to kPasswordMask, which passwordToStore compares with; otherwise the mask case
// would encrypt the dots and store them as a new password.
constexpr const char* kMask = "••••••";

struct Answer {
    int status = 0;
    json body;
};

using Row = std::map<std::string, db::Value>;

// GoogleTest builds a new fixture object for each test, so every test starts from its own database
// with just the rows of SetUp and cannot see what another test wrote.
class RecorderHandlers : public ::testing::Test {
protected:
    // Done once, before the first test of the suite: password saves encrypt with the installed
    // key, and the tests decrypt with the same testCipherKey().
    static void SetUpTestSuite() { config::installCipherKey(testCipherKey()); }

    void SetUp() override {
        app_.db = test_.handle();
        // The share 60, the active flag 1 and the type 2 differ from the 100, 0 and 0 that an
        // added server gets, so a change that wrongly filled in a default would show up as a
        // changed column.
        run(std::string("INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName, ServerIP, UserName, Password, "
                        "OfflineProcessShare, IsActive, iType, THWPath, IsShadow) VALUES ('") +
            kServer + "', 7, 'SRV-A', '10.0.0.7', 'rec', 'OLDCIPHER', 60, 1, 2, 'D:\\HW', 0);" +
            "INSERT INTO OfflineRecordServerPath (VF_Id, RecorderServerPointer, Path, UserName, Password, Type, IsShadow, "
            "IsActive) VALUES ('" + kPath + "', '" + kServer + "', '\\\\SRV-A\\Rec', 'pu', 'OLDPATH', 1, 0, 1);" +
            "INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID, CallCenterCo, "
            "FaxDetection, MdcDetection, OutputFileType, AGC) VALUES ('" + kChannel + "', 3, 1, 'Line 1', 7, 1, '201', 1, 0, 1, 5);");
    }

    // Calls the handler directly, with no routing in between. That is why the path parameters are
    // handed in ready-made and why the method can be POST even for the listings.
    Answer call(Handler handler, const std::string& body, std::map<std::string, std::string> pathParams = {}) {
        web::Request req;
        req.method = "POST";
        req.body = body;
        req.pathParams = std::move(pathParams);
        req.session.set("user_nickname", "admin");
        web::Response res;
        handler(app_, req, res);
        // With exceptions turned off, a body that is not JSON becomes a discarded value, so the
        // test fails in a comparison and does not end in a parse exception.
        return Answer{res.status, json::parse(res.body, nullptr, false)};
    }

    // ASSERT_TRUE leaves only this helper: a script that fails marks the test as failed, but the
    // test that called it goes on with its next line.
    void run(const std::string& script) {
        Status done = test_.run(script);
        ASSERT_TRUE(done) << done.error().message << "\n" << script;
    }

    // The row of `table` whose VF_Id is `id`, every column by name; empty when there is none.
    Row row(const std::string& table, const std::string& id) {
        // A table name cannot be a bound parameter, so it is joined into the text; the tests pass
        // fixed names here, and only the key is bound.
        auto rows = test_.db().query("SELECT * FROM " + table + " WHERE VF_Id = @p1", {db::guidParam(id)});
        EXPECT_TRUE(rows) << rows.error().message;
        Row out;
        // An empty Row can mean no match or a failed query, but only the failed query has already
        // marked the test as failed.
        if (!rows || rows->rows.empty()) return out;
        for (std::size_t i = 0; i < rows->columns.size(); ++i) out[rows->columns[i]] = rows->rows.front()[i];
        return out;
    }

    // The query must give the number in the first column of its row. A failure gives -1, which no
    // row count can equal.
    std::int64_t count(const std::string& sql) {
        auto found = test_.db().queryRow(sql);
        EXPECT_TRUE(found) << found.error().message;
        return found ? db::toInt(found->values.front()) : -1;
    }

    // Members are destroyed in reverse order, so the database outlives app_, whose db is taken
    // from its handle in SetUp.
    db::testing::TestDatabase test_;
    AppContext app_;
};

// The columns that differ between two snapshots of a row.
std::vector<std::string> changedColumns(const Row& before, const Row& after) {
    std::vector<std::string> changed;
    // The names come out sorted, because Row is a std::map, and not in the order an update wrote
    // them. Both snapshots must hold the same columns: at() throws for one that `before` lacks. An
    // empty `after` gives an empty list, so it looks like no change.
    for (const auto& [column, value] : after) {
        if (before.at(column) != value) changed.push_back(column);
    }
    return changed;
}

// Sends one field per request and compares the whole row before and after, which catches both a
// field written to the wrong column and an absent field that overwrites its column.
TEST_F(RecorderHandlers, EachServerFieldAloneChangesOnlyItsColumn) {
    struct Case {
        const char* field;
        const char* column;
        json sent;
        db::Value stored;
    };
    // Each value must differ from what the row holds, or the list of changed columns would be
    // empty. The share 0 over 60, false over 1 and the empty username over 'rec' show that a sent
    // zero, false or blank text is written and not taken as absent.
    const std::vector<Case> cases = {
        {"server_name", "ServerName", "  SRV-B ", std::string("SRV-B")},
        {"server_ip", "ServerIP", " 10.0.0.8 ", std::string("10.0.0.8")},
        {"username", "UserName", "", std::string("")},
        {"thw_path", "THWPath", "E:\\HW2", std::string("E:\\HW2")},
        {"offline_process_share", "OfflineProcessShare", 0, std::int64_t{0}},
        {"is_active", "IsActive", false, std::int64_t{0}},
        {"itype", "iType", 0, std::int64_t{0}},
        {"is_shadow", "IsShadow", true, std::int64_t{1}},
    };
    for (const auto& c : cases) {
        // Read again for each case, because the changes of the earlier cases stay in the row.
        Row before = row("OfflineRecordServers", kServer);
        // The blank before the key must be trimmed off: the row is still found, and the answer
        // carries the key without it.
        json body = {{"id", std::string(" ") + kServer}, {c.field, c.sent}};
        Answer answer = call(recorderSaveHandler, body.dump());
        ASSERT_EQ(answer.status, 200) << c.field << ": " << answer.body;
        EXPECT_EQ(answer.body, json({{"ok", true}, {"id", kServer}})) << c.field;
        Row after = row("OfflineRecordServers", kServer);
        EXPECT_EQ(changedColumns(before, after), std::vector<std::string>{c.column}) << c.field;
        EXPECT_EQ(after.at(c.column), c.stored) << c.field;
    }
}

// Runs the same five inputs against servers and storage paths, since both saves must follow the
// same rule for when the stored password stays.
TEST_F(RecorderHandlers, APasswordIsReplacedOnlyByARealValue) {
    struct Case {
        const char* name;
        std::optional<std::string> sent;
        std::optional<std::string> plain;  // nullopt: the stored text stays
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", std::string(""), std::nullopt},
        {"blanks", std::string("   "), std::nullopt},
        {"the mask", std::string(kMask), std::nullopt},
        {"a real value", std::string("  n3w pass "), std::string("n3w pass")},
    };
    for (const char* table : {"OfflineRecordServers", "OfflineRecordServerPath"}) {
        bool server = std::string(table) == "OfflineRecordServers";
        const char* id = server ? kServer : kPath;
        for (const auto& c : cases) {
            // Puts the marker back before each case, so a password that was left alone reads back
            // as exactly OLD.
            run(std::string("UPDATE ") + table + " SET Password = 'OLD' WHERE VF_Id = '" + id + "';");
            // is_active goes along in every case, so a request whose password does not count still
            // has a column to write.
            json body = {{"id", id}, {"is_active", true}};
            if (c.sent) body["password"] = *c.sent;
            Answer answer = call(server ? recorderSaveHandler : recorderSavePathHandler, body.dump());
            ASSERT_EQ(answer.status, 200) << table << " " << c.name << ": " << answer.body;
            std::string stored = db::toString(row(table, id).at("Password"));
            // The stored text is checked by decrypting it, not by comparing ciphertext. "  n3w
            // pass " comes back as "n3w pass": the outer blanks are dropped before encryption and
            // the inner one is kept.
            if (c.plain) EXPECT_EQ(opensslDecrypt(testCipherKey(), stored), *c.plain) << table << " " << c.name;
            else EXPECT_EQ(stored, "OLD") << table << " " << c.name;
        }
    }
    // The listing tells only that a password is there.
    Answer listed = call(recorderGetHandler, "");
    ASSERT_EQ(listed.body["servers"].size(), 1u);
    EXPECT_EQ(listed.body["servers"][0]["has_password"], true);
    EXPECT_FALSE(listed.body["servers"][0].contains("password"));
    EXPECT_EQ(listed.body["servers"][0]["paths"][0]["has_password"], true);
    EXPECT_EQ(listed.body.dump().find("OLD"), std::string::npos) << listed.body;
}

TEST_F(RecorderHandlers, AServerAddedWithNothingTakesTheDefaults) {
    // A body without an id adds a server instead of changing one, and the answer's id is the key
    // of the new row.
    Answer added = call(recorderSaveHandler, "{}");
    ASSERT_EQ(added.status, 200) << added.body;
    std::string id = added.body["id"];
    Row stored = row("OfflineRecordServers", id);
    ASSERT_FALSE(stored.empty()) << id;
    // A new server is inactive and has a share of 100 unless the request says otherwise. The
    // server number cannot be seen in the request at all: it comes out as 8, next after the 7 of
    // the only seeded server.
    const std::map<std::string, db::Value> expected = {
        {"ServerName", std::string("")}, {"ServerIP", std::string("")}, {"UserName", std::string("")},
        {"Password", std::string("")},   {"OfflineProcessShare", std::int64_t{100}}, {"IsActive", std::int64_t{0}},
        {"iType", std::int64_t{0}},      {"THWPath", std::string("")}, {"IsShadow", std::int64_t{0}},
        {"ServerID", std::int64_t{8}},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(stored.at(column), value) << column;

    // A sent password is stored encrypted; the other texts as sent.
    Answer full = call(recorderSaveHandler, R"({"server_name": " SRV-N ", "server_ip": " 10.1.1.1", "password": " pw ",
        "offline_process_share": 0, "is_active": true, "itype": 3, "is_shadow": true})");
    ASSERT_EQ(full.status, 200) << full.body;
    Row second = row("OfflineRecordServers", full.body["id"]);
    EXPECT_EQ(second.at("ServerName"), db::Value(std::string("SRV-N")));
    EXPECT_EQ(second.at("ServerIP"), db::Value(std::string(" 10.1.1.1")));
    EXPECT_EQ(opensslDecrypt(testCipherKey(), db::toString(second.at("Password"))), "pw");
    // A sent 0 is a share of its own and does not fall back to the default 100.
    EXPECT_EQ(second.at("OfflineProcessShare"), db::Value(std::int64_t{0}));
    EXPECT_EQ(second.at("IsActive"), db::Value(std::int64_t{1}));
}

TEST_F(RecorderHandlers, RefusalsAnswerTheirTextAndWriteNothing) {
    // Packs both counts into one number: one server and one path give 1 * 100 + 1 = 101, so a row
    // added to or removed from either table changes the total.
    const std::string before = "SELECT (SELECT COUNT(*) FROM OfflineRecordServers) * 100 + (SELECT COUNT(*) FROM OfflineRecordServerPath)";
    const std::int64_t rows = count(before);
    struct Case {
        const char* name;
        Handler handler;
        std::string body;
        std::map<std::string, std::string> path;
        int status;
        const char* error;
    };
    const std::string unknown = kUnknown;
    // A request that cannot be read or lacks something it needs gets 400; a key that matches no
    // row gets 404, and so does a server key that is no GUID. The unknown channel with nothing to
    // write shows that the channel must exist even when no column would change. A path needs its
    // text only when it is added, so blanks are refused here but accepted in a change.
    const std::vector<Case> cases = {
        {"server body not JSON", recorderSaveHandler, "{", {}, 400, "بدشکل داده ورودی"},
        {"server field of the wrong type", recorderSaveHandler, R"({"is_active": "yes"})", {}, 400, "بدشکل داده ورودی"},
        {"server share not whole", recorderSaveHandler, R"({"offline_process_share": 2.5})", {}, 400, "بدشکل داده ورودی"},
        {"change of an unknown server", recorderSaveHandler, R"({"id": ")" + unknown + R"(", "server_name": "X"})", {}, 404, "سرور یافت نشد"},
        {"change of a server key that is no GUID", recorderSaveHandler, R"({"id": "nonsense"})", {}, 404, "سرور یافت نشد"},
        {"path without its server", recorderSavePathHandler, R"({"path": "\\\\H\\S"})", {}, 400, "سرور والد مشخص نشده است"},
        {"path of blanks", recorderSavePathHandler, R"({"server_id": ")" + std::string(kServer) + R"(", "path": "   "})", {}, 400, "مسیر خالی است"},
        {"path left out", recorderSavePathHandler, R"({"server_id": ")" + std::string(kServer) + R"("})", {}, 400, "مسیر خالی است"},
        {"path under an unknown server", recorderSavePathHandler, R"({"server_id": ")" + unknown + R"(", "path": "\\\\H\\S"})", {}, 404, "سرور والد یافت نشد"},
        {"path body not an object", recorderSavePathHandler, "[1]", {}, 400, "بدشکل داده ورودی"},
        {"change of an unknown path", recorderSavePathHandler, R"({"id": ")" + unknown + R"(", "path": "\\\\H\\S"})", {}, 404, "مسیر یافت نشد"},
        {"channel without key", recorderChannelSaveHandler, R"({"name": "X"})", {}, 400, "بدشکل داده ورودی"},
        {"channel of blank key", recorderChannelSaveHandler, R"({"id": "  ", "agc": 1})", {}, 400, "بدشکل داده ورودی"},
        {"change of an unknown channel", recorderChannelSaveHandler, R"({"id": ")" + unknown + R"(", "agc": 1})", {}, 404, "کانال یافت نشد"},
        {"unknown channel, nothing sent", recorderChannelSaveHandler, R"({"id": ")" + unknown + R"("})", {}, 404, "کانال یافت نشد"},
        {"delete of a blank server key", recorderDeleteServerHandler, "", {{"id", "  "}}, 400, "شناسه سرور نامعتبر است"},
        {"delete of an unknown server", recorderDeleteServerHandler, "", {{"id", unknown}}, 404, "سرور یافت نشد"},
        {"delete of a blank path key", recorderDeletePathHandler, "", {{"id", ""}}, 400, "شناسه مسیر نامعتبر است"},
    };
    for (const auto& c : cases) {
        Answer answer = call(c.handler, c.body, c.path);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        EXPECT_EQ(answer.body["error"], c.error) << c.name;
        // Indexing a missing member gives null, so this accepts a refusal that leaves "ok" out as
        // well as one that sends false.
        EXPECT_NE(answer.body["ok"], true) << c.name;
    }
    EXPECT_EQ(count(before), rows);
    // The channel is unchanged too.
    EXPECT_EQ(row("OfflineChannel", kChannel).at("AGC"), db::Value(std::int64_t{5}));
}

TEST_F(RecorderHandlers, PathsAreAddedActiveChangedAndRemoved) {
    // The raw string holds JSON escapes: four backslashes there are two in the parsed path, so the
    // stored text is \\SRV-A\New once the outer blanks are trimmed.
    Answer added = call(recorderSavePathHandler, R"({"server_id": ")" + std::string(kServer) + R"(", "path": "  \\\\SRV-A\\New  ", "username": " u "})");
    ASSERT_EQ(added.status, 200) << added.body;
    std::string id = added.body["id"];
    Row stored = row("OfflineRecordServerPath", id);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.at("Path"), db::Value(std::string("\\\\SRV-A\\New")));
    // Unlike the path text, the username keeps its outer blanks.
    EXPECT_EQ(stored.at("UserName"), db::Value(std::string(" u ")));
    EXPECT_EQ(stored.at("Password"), db::Value(std::string("")));
    EXPECT_EQ(stored.at("Type"), db::Value(std::int64_t{0}));
    // A path added without is_active starts active, whereas a server added without it starts
    // inactive.
    EXPECT_EQ(stored.at("IsActive"), db::Value(std::int64_t{1}));
    EXPECT_EQ(stored.at("IsShadow"), db::Value(std::int64_t{0}));
    EXPECT_EQ(db::guidFromValue(stored.at("RecorderServerPointer")), kServer);

    // A change writes each sent field, an empty path included; the server cannot change.
    Answer changed = call(recorderSavePathHandler, R"({"id": ")" + id + R"(", "server_id": ")" + std::string(kOtherServer) +
                                                       R"(", "path": "", "type": 1, "is_active": false})");
    // server_id names a server that is not in the table, and the change still succeeds, because an
    // existing path keeps its owner whatever is sent.
    ASSERT_EQ(changed.status, 200) << changed.body;
    Row after = row("OfflineRecordServerPath", id);
    // Username, password and the shadow flag were not sent, so they must not appear in this list.
    EXPECT_EQ(changedColumns(stored, after), (std::vector<std::string>{"IsActive", "Path", "Type"}));

    Answer listed = call(recorderGetHandler, "");
    // The added path is inactive and has an empty text by now, yet it is listed beside the seeded
    // one: the listing does not filter on either.
    ASSERT_EQ(listed.body["servers"][0]["paths"].size(), 2u) << listed.body;

    for (int i = 0; i < 2; ++i) {  // removing it again is not an error
        Answer removed = call(recorderDeletePathHandler, "", {{"id", id}});
        EXPECT_EQ(removed.status, 200) << removed.body;
        EXPECT_EQ(removed.body, json({{"ok", true}}));
    }
    EXPECT_TRUE(row("OfflineRecordServerPath", id).empty());
}

// Checks the rule that protects recorded calls: a server goes only when no call table holds its
// number, and a table that cannot be checked counts as holding it.
TEST_F(RecorderHandlers, AServerWithCallsAnywhereStays) {
    struct Case {
        const char* name;
        std::string setup;
        int status;
    };
    // The server has number 7. A matching row blocks the delete in the bare table as well as in
    // one with a suffix. The table with the hyphen has no rows and blocks it all the same, since
    // it cannot be probed. Rows for 8 or NULL do not match, and a table without RecordServerID
    // cannot refer to a server, so neither stands in the way.
    const std::vector<Case> cases = {
        {"calls only in the bare call table", "INSERT INTO OfflineCallInfo (RecordServerID) VALUES (7);", 409},
        {"calls in a later call table",
         "CREATE TABLE OfflineCallInfo_2025 (VF_Id TEXT, RecordServerID INT); INSERT INTO OfflineCallInfo_2025 VALUES ('x', 7);", 409},
        {"a call table that cannot be probed",
         "CREATE TABLE [OfflineCallInfo-2025] (VF_Id TEXT, RecordServerID INT);", 409},
        {"calls of other servers, and a table without the server column",
         "INSERT INTO OfflineCallInfo (RecordServerID) VALUES (8), (NULL); CREATE TABLE OfflineCallInfoOld (VF_Id TEXT);", 200},
    };
    for (const auto& c : cases) {
        // Each case gets its own database, because the call tables it creates would otherwise
        // remain and decide the cases after it.
        db::testing::TestDatabase fresh;
        app_.db = fresh.handle();
        ASSERT_TRUE(fresh.run(std::string("INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName) VALUES ('") + kServer +
                              "', 7, 'SRV-A'); INSERT INTO OfflineRecordServerPath (VF_Id, RecorderServerPointer, Path) VALUES ('" +
                              kPath + "', '" + kServer + "', 'p');" + c.setup));
        Answer answer = call(recorderDeleteServerHandler, "", {{"id", kServer}});
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        auto left = fresh.db().queryRow("SELECT (SELECT COUNT(*) FROM OfflineRecordServers) + (SELECT COUNT(*) FROM OfflineRecordServerPath)");
        ASSERT_TRUE(left);
        // One server and one path make 2. A refusal must keep both, and a delete must take the
        // path along with its server, leaving 0.
        EXPECT_EQ(db::toInt(left->values.front()), c.status == 200 ? 0 : 2) << c.name;
        if (c.status == 409) {
            EXPECT_EQ(answer.body["error"], "این سرور در مکالمات ثبتشده استفاده شده است و قابل حذف نیست") << c.name;
        }
    }
    // The last fresh database ended with its pass of the loop, so app_ has to point back to test_
    // before the next handler call.
    app_.db = test_.handle();

    // A server without a number is in no call, whatever the calls hold.
    run(std::string("UPDATE OfflineRecordServers SET ServerID = NULL WHERE VF_Id = '") + kServer +
        "'; INSERT INTO OfflineCallInfo (RecordServerID) VALUES (NULL), (7);");
    // The NULL in the call rows does not count as a match for the server's own NULL, and the row
    // with 7 no longer concerns it.
    Answer removed = call(recorderDeleteServerHandler, "", {{"id", kServer}});
    EXPECT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineRecordServerPath"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineRecordServers"), 0);
}

TEST_F(RecorderHandlers, AChannelChangeWritesTheSentFieldsInAFixedOrder) {
    struct Case {
        const char* name;
        ChannelFields fields;
        const char* sql;
        db::Params params;
    };
    const db::Param key = db::guidParam(kChannel);
    // A gain of 0 alone shows that being sent, not being nonzero, decides whether a column is
    // written.
    ChannelFields gainOnly;
    gainOnly.agc = 0;
    ChannelFields allSix;
    allSix.name = " N ";
    allSix.callcenterCo = "";
    allSix.faxDetection = false;
    allSix.mdcDetection = true;
    allSix.outputFileType = 6;
    allSix.agc = -1;
    // Placeholders are numbered over the sent fields only, and the key takes the number after
    // them: @p2 after one field, @p7 after six. The name " N " is bound as "N" and the flags as 0
    // or 1. With no field there is no SQL and no parameter, not even the key.
    const std::vector<Case> cases = {
        {"gain 0 alone", gainOnly, "UPDATE OfflineChannel SET AGC = @p1 WHERE VF_Id = @p2", {std::int64_t{0}, key}},
        {"all six", allSix,
         "UPDATE OfflineChannel SET Name = @p1, CallCenterCo = @p2, FaxDetection = @p3, MdcDetection = @p4, "
         "OutputFileType = @p5, AGC = @p6 WHERE VF_Id = @p7",
         {std::string("N"), std::string(""), std::int64_t{0}, std::int64_t{1}, std::int64_t{6}, std::int64_t{-1}, key}},
        {"nothing", ChannelFields{}, "", {}},
    };
    for (const auto& c : cases) {
        // The builder is called on its own because the order of columns and parameters cannot be
        // seen in the stored row.
        db::Statement statement = channelUpdateStatement(kChannel, c.fields);
        EXPECT_EQ(statement.sql, c.sql) << c.name;
        EXPECT_EQ(statement.params, c.params) << c.name;
    }

    Row before = row("OfflineChannel", kChannel);
    Answer nothing = call(recorderChannelSaveHandler, std::string(R"({"id": ")") + kChannel + R"("})");
    // Nothing to write is a success for a channel that exists; the same request for an unknown
    // channel answers 404 in the refusal test.
    EXPECT_EQ(nothing.body, json({{"ok", true}, {"id", kChannel}}));
    EXPECT_TRUE(changedColumns(before, row("OfflineChannel", kChannel)).empty());

    Answer saved = call(recorderChannelSaveHandler, std::string(R"({"id": ")") + kChannel +
                                                        R"(", "callcenter_co": "", "fax_detection": false, "agc": 0})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    Row after = row("OfflineChannel", kChannel);
    // AGC comes first only because changedColumns sorts by name; the statement writes it last.
    EXPECT_EQ(changedColumns(before, after), (std::vector<std::string>{"AGC", "CallCenterCo", "FaxDetection"}));
    EXPECT_EQ(after.at("CallCenterCo"), db::Value(std::string("")));
    EXPECT_EQ(after.at("AGC"), db::Value(std::int64_t{0}));
}

TEST_F(RecorderHandlers, TheListingShowsEveryServerAndChannel) {
    // Adds the awkward rows: a server whose name and address are NULL, a channel whose server
    // number 99 belongs to no server, and a path whose owner does not exist.
    run(std::string("INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName, ServerIP) VALUES ('") + kOtherServer +
        "', 2, NULL, NULL);" +
        "INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID) VALUES "
        "('c1000000-0000-4000-8000-000000000002', 9, 2, ' Orphan ', 99, 1);" +
        "INSERT INTO OfflineRecordServerPath (VF_Id, RecorderServerPointer, Path) VALUES "
        "('b1000000-0000-4000-8000-000000000009', '" + kUnknown + "', 'lost');");
    Answer listed = call(recorderGetHandler, "");
    ASSERT_EQ(listed.status, 200);
    const json& servers = listed.body["servers"];
    ASSERT_EQ(servers.size(), 2u) << listed.body;
    // Server 2 comes before the seeded 7 although it was inserted later. Unset texts are answered
    // as "", unset numbers as null and unset flags as false, and a server without paths has an
    // empty array.
    EXPECT_EQ(servers[0], json::parse(std::string(R"({"id": ")") + kOtherServer + R"(", "server_id": 2, "server_name": "",
        "server_ip": "", "username": "", "has_password": false, "offline_process_share": null, "is_active": false,
        "itype": null, "thw_path": "", "is_shadow": false, "used": false, "paths": []})"));
    EXPECT_EQ(servers[1]["server_id"], 7);
    // Comparing the whole array shows that the path with the missing owner is dropped, as it
    // appears under neither server.
    EXPECT_EQ(servers[1]["paths"], json::parse(std::string(R"([{"id": ")") + kPath + R"(", "path": "\\\\SRV-A\\Rec",
        "username": "pu", "has_password": true, "type": 1, "is_shadow": false, "is_active": true}])"));
    const json& channels = listed.body["channels"];
    ASSERT_EQ(channels.size(), 2u);
    // The channel finds its server by number, RecordServerID 7 against ServerID 7, and not by the
    // VF_Id key.
    EXPECT_EQ(channels[0]["server_name"], "SRV-A");
    // The name is stored as ' Orphan ' and trimmed on reading. The channel is listed even though
    // its server is missing.
    EXPECT_EQ(channels[1], json::parse(R"({"id": "c1000000-0000-4000-8000-000000000002", "channel_id": 9, "channel_num": 2,
        "name": "Orphan", "server_name": "", "card_id": 1, "callcenter_co": "", "fax_detection": false,
        "mdc_detection": false, "output_file_type": null, "agc": null})"));
    EXPECT_EQ(call(recorderChannelsHandler, "").body["channels"], channels);

    run("DELETE FROM OfflineRecordServerPath; DELETE FROM OfflineRecordServers; DELETE FROM OfflineChannel;");
    // Tables that exist but hold no rows still count as available.
    EXPECT_EQ(call(recorderGetHandler, "").body,
              json::parse(R"({"ok": true, "available": true, "servers": [], "channels": []})"));
    run("DROP TABLE OfflineRecordServers; DROP TABLE OfflineChannel;");
    // Without the servers table the answer turns to unavailable but keeps both lists as empty
    // arrays, so a client can read the same members in either case.
    EXPECT_EQ(call(recorderGetHandler, "").body,
              json::parse(R"({"ok": false, "available": false, "error": "جدول سرورهای ضبط در این دیتابیس یافت نشد",
                  "servers": [], "channels": []})"));
    EXPECT_EQ(call(recorderChannelsHandler, "").body, json::parse(R"({"ok": false, "available": false, "channels": []})"));
}

}  // namespace
}  // namespace vakor::recorder
