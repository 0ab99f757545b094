// The IMS area's handlers over a real schema database: the newest announcement of VakorIMS only,
// a save that always adds a row recorded by the signed-in user, what is trimmed and what is kept
// as typed, and the refusals.
#include "settings/ims/ims_handlers.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::ims {
namespace {

using nlohmann::json;

// Repeated here instead of shared with the handler, so that an unintended change of the message
// fails a test.
constexpr const char* kTableMissing = "جدول نسخه IMS در این دیتابیس یافت نشد";

struct Answer {
    int status = 0;
    json body;
};

class ImsHandlers : public ::testing::Test {
protected:
    // Each test has its own TestDatabase, and the handlers reach it only through this handle, so
    // it is set before the test body runs.
    void SetUp() override { app_.db = test_.handle(); }

    // Handlers are called directly, without routing, so the method "POST" does no harm when the
    // reading handler is called. The user matters for saves, which record it.
    Answer call(Handler handler, const std::string& body, const std::string& user = "admin") {
        web::Request req;
        req.method = "POST";
        req.body = body;
        req.session.set("user_nickname", user);
        web::Response res;
        handler(app_, req, res);
        return Answer{res.status, json::parse(res.body, nullptr, false)};
    }

    void run(const std::string& script) {
        Status done = test_.run(script);
        ASSERT_TRUE(done) << done.error().message << "\n" << script;
    }

    std::int64_t rows() {
        auto found = test_.db().queryRow("SELECT COUNT(*) FROM tblIMS_Version");
        // A function that returns a value cannot use ASSERT_TRUE, so a failed count is recorded
        // here and -1 returned, which no real count equals.
        EXPECT_TRUE(found) << found.error().message;
        return found ? db::toInt(found->values.front()) : -1;
    }

    db::testing::TestDatabase test_;
    AppContext app_;
};

TEST_F(ImsHandlers, AnEmptyTableAnswersEmptyFields) {
    Answer answer = call(imsGetHandler, "");
    EXPECT_EQ(answer.status, 200);
    // Both sides are plain json, which sorts its keys, so the dumps compare the content and not
    // the order in which the handler wrote the fields.
    EXPECT_EQ(answer.body.dump(), json::parse(R"({"ok": true, "available": true, "id": null, "project_name": "",
        "version": "", "new_ver_path": "", "msg": "", "file_path": "", "user_name": ""})").dump());
}

TEST_F(ImsHandlers, TheNewestRowIsTheLargestIdOfVakorImsOnly) {
    struct Case {
        const char* name;
        const char* rows;
        json id;
        const char* version;
    };
    // In the second case id 9 is inserted before id 7 and has the lower version, yet it must win:
    // neither insertion order nor version number decides. The id is kept as json so that the last
    // case can expect null.
    const std::vector<Case> cases = {
        {"one row", "(5, 'VakorIMS', '1.0', NULL)", 5, "1.0"},
        {"the largest id, not the last inserted", "(9, 'VakorIMS', '2.0', NULL), (7, 'VakorIMS', '3.0', NULL)", 9, "2.0"},
        {"rows of other projects are ignored", "(3, 'VakorIMS', '1.5', NULL), (8, 'OtherIMS', '9.9', NULL)", 3, "1.5"},
        {"only other projects", "(8, 'OtherIMS', '9.9', NULL)", nullptr, ""},
    };
    for (const auto& c : cases) {
        // Emptying the table first keeps the rows of one case out of the next, where a larger id
        // left behind would win.
        run(std::string("DELETE FROM tblIMS_Version; INSERT INTO tblIMS_Version (iId, chProjectName, chVersion, chMsg) VALUES ") +
            c.rows + ";");
        Answer answer = call(imsGetHandler, "");
        EXPECT_EQ(answer.body["ok"], true) << c.name;
        EXPECT_EQ(answer.body["id"], c.id) << c.name;
        EXPECT_EQ(answer.body["version"], c.version) << c.name;
        EXPECT_EQ(answer.body["msg"], "") << c.name;  // NULL reads as ""
    }
}

TEST_F(ImsHandlers, ASaveAddsARowRecordedByTheSignedInUser) {
    // The body also names a user and a project. Both must be ignored: the row below belongs to
    // VakorIMS and to "operator1", the user of the session.
    json first = {{"version", "  3.3.0 "}, {"new_ver_path", " \\\\srv\\ims\\3.3.0 "}, {"msg", "  به‌روزرسانی  "},
                  {"file_path", " D:\\IMS\\ims.exe "}, {"user_name", "mallory"}, {"project_name", "OtherIMS"}};
    Answer saved = call(imsSaveHandler, first.dump(), "operator1");
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, json({{"ok", true}}));
    Answer shown = call(imsGetHandler, "");
    EXPECT_EQ(shown.body["project_name"], "VakorIMS");
    // The version and both paths come back without their outer blanks, while the message is
    // checked in the table itself.
    EXPECT_EQ(shown.body["version"], "3.3.0");
    EXPECT_EQ(shown.body["new_ver_path"], "\\\\srv\\ims\\3.3.0");
    EXPECT_EQ(shown.body["file_path"], "D:\\IMS\\ims.exe");
    EXPECT_EQ(shown.body["user_name"], "operator1");
    // The message is stored as typed (the answer trims what it shows).
    auto stored = test_.db().queryRow("SELECT chMsg, chVersion FROM tblIMS_Version");
    ASSERT_TRUE(stored);
    EXPECT_EQ(db::toString(stored->values[0]), "  به‌روزرسانی  ");
    EXPECT_EQ(db::toString(stored->values[1]), "3.3.0");

    // Only the version is sent, so the empty path read back below also shows that a new row takes
    // nothing over from the one before it.
    Answer second = call(imsSaveHandler, R"({"version": "3.3.1"})", "admin");
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(rows(), 2);
    Answer newest = call(imsGetHandler, "");
    EXPECT_EQ(newest.body["version"], "3.3.1");
    EXPECT_EQ(newest.body["user_name"], "admin");
    EXPECT_EQ(newest.body["new_ver_path"], "");
    // The second save must create a row with the next id instead of changing the first, which is
    // also why the table holds 2 rows.
    EXPECT_EQ(newest.body["id"].get<std::int64_t>(), shown.body["id"].get<std::int64_t>() + 1);
}

TEST_F(ImsHandlers, SaveRefusals) {
    struct Case {
        const char* name;
        const char* body;
        int status;
        json answer;
    };
    // A version of the wrong type counts as malformed input, while a missing or blank one is
    // answered with the request to enter a version.
    const std::vector<Case> cases = {
        {"not JSON", "{", 400, {{"error", "بدشکل داده ورودی"}}},
        {"a version of the wrong type", R"({"version": 3})", 400, {{"error", "بدشکل داده ورودی"}}},
        {"no version", R"({"msg": "x"})", 400, {{"error", "شماره نسخه را وارد کنید"}}},
        {"a blank version", R"({"version": "   ", "new_ver_path": "x"})", 400, {{"error", "شماره نسخه را وارد کنید"}}},
    };
    for (const auto& c : cases) {
        Answer answer = call(imsSaveHandler, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.body, c.answer) << c.name;
    }
    // None of the four refusals may leave a row. The count has to come before the table is
    // dropped, since it would fail afterwards.
    EXPECT_EQ(rows(), 0);

    run("DROP TABLE tblIMS_Version;");
    // The version is valid, so the refusal can only come from the missing table. It is answered
    // with status 200 and ok false, not as a failed request.
    Answer missing = call(imsSaveHandler, R"({"version": "1"})");
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, json({{"ok", false}, {"error", kTableMissing}}));
    Answer read = call(imsGetHandler, "");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body["ok"], false);
    EXPECT_EQ(read.body["available"], false);
    EXPECT_EQ(read.body["error"], kTableMissing);
    // Even without the table the version fields are part of the answer, with a null id.
    EXPECT_EQ(read.body["id"], nullptr);
}

}  // namespace
}  // namespace vakor::ims
