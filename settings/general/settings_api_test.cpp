// The general settings routes of the real server over a demo installation: who may use them,
// what a save writes into the log, and a connection test that logs nothing.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/testing/shared_server.h"

namespace vakor::general_settings {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;

// The pointers of pmIvrServer and archivePath in the field table, used here to reach their rows
// directly.
constexpr const char* kIvrServer = "1d25a224-a915-408b-bb08-deb2b5aa1cd8";
constexpr const char* kArchivePath = "2b2a0262-6173-498d-aa83-bdc6980d12bd";

// The tests work on one server and its database file, so what a test changes there can be seen by
// those that follow.
class SettingsApi : public vakor::testing::SharedServerTest<SettingsApi> {
protected:
    // Changes the demo database beside the running server.
    static void sql(const std::string& statement) {
        // The statement stands between double quotes in a shell command, so its SQL literals must
        // use single quotes. A failed assertion below leaves only this function, not the test that
        // called it.
        std::string command = "sqlite3 '" + server_->dir() + "/vakor-demo.db' \"" + statement + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// Without a session the answer is 401; a signed-in operator gets 403 on reading, saving and
// testing alike.
TEST_F(SettingsApi, OnlyAdministratorsReachTheRoutes) {
    HttpClient anonymous = server_->client();
    EXPECT_EQ(anonymous.get("/api/settings").status, 401);
    HttpClient operatorClient = signedIn("operator");
    EXPECT_EQ(operatorClient.get("/api/settings").status, 403);
    EXPECT_EQ(operatorClient.postJson("/api/settings", R"({"pmRecycle": false})").status, 403);
    EXPECT_EQ(operatorClient.get("/api/settings/verify?scope=sql").status, 403);

    auto answer = signedIn("admin").get("/api/settings");
    ASSERT_EQ(answer.status, 200);
    json body = answer.json();
    EXPECT_EQ(body["ok"], true);
    EXPECT_EQ(body["fields"]["archiveServerName"]["value"], "ARCHIVE-SRV");
    // An administrator does not get the password either: the value is empty and has_value tells
    // that one is stored.
    EXPECT_EQ(body["fields"]["archiveServerPass"]["value"], "");
    EXPECT_EQ(body["fields"]["archiveServerPass"]["has_value"], true);
}

TEST_F(SettingsApi, SavesAreLoggedWithTheAdministratorAndWhatWasNotSaved) {
    HttpClient admin = signedIn("admin");
    // The raw literal hands the backslashes to the JSON parser unchanged, which halves them: the
    // stored path is \\ARCH\VakorArchive.
    auto saved = admin.postJson("/api/settings", R"({"archivePath": "\\\\ARCH\\VakorArchive", "pmRecycle": false})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_NE(server_->logText().find("| INFO | SETTINGS_SAVE | user=admin | saved=archivePath,pmRecycle"),
              std::string::npos)
        << server_->logText();

    // Both rows have to go: a key is reported as not saved only when VakorFrameWork does not
    // define it and no stored row holds it.
    sql(std::string("DELETE FROM VakorFrameWork WHERE VF_Id = '") + kIvrServer + "';" +
        "DELETE FROM VF_GeneralSetting WHERE VFPointer = '" + kIvrServer + "';");
    auto skipped = admin.postJson("/api/settings", R"({"pmIvrServer": true})");
    EXPECT_EQ(skipped.json(), json::parse(R"({"ok": true, "saved": [], "not_saved": ["pmIvrServer"]})"));
    EXPECT_NE(server_->logText().find("| WARN | SETTINGS_SAVE | user=admin | not_saved=pmIvrServer"), std::string::npos);

    // The trigger fires on updates only. The first save of this test has already stored
    // archivePath, so the next one updates that row and is aborted.
    sql(std::string("CREATE TRIGGER LockArchivePath BEFORE UPDATE ON VF_GeneralSetting WHEN NEW.VFPointer = '") +
        kArchivePath + "' BEGIN SELECT RAISE(ABORT, 'archive path is locked'); END;");
    auto failed = admin.postJson("/api/settings", R"({"archivePath": "X"})");
    EXPECT_EQ(failed.status, 500);
    // The failing write names its key, so the log line has the form with key= in it.
    EXPECT_NE(server_->logText().find("| WARN | SETTINGS_SAVE | key=archivePath | "), std::string::npos);
    EXPECT_NE(server_->logText().find("archive path is locked"), std::string::npos);
    // Removed so that archivePath can be written again in the shared database.
    sql("DROP TRIGGER LockArchivePath;");
}

TEST_F(SettingsApi, AConnectionTestLogsNothing) {
    HttpClient admin = signedIn("admin");
    // Taken after signing in, so that whatever the sign-in logs is in both texts compared at the
    // end.
    std::string before = server_->logText();
    auto refused = admin.get("/api/settings/verify?scope=ftp");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json(), json::parse(R"({"ok": false, "message": "محدوده معتبر نیست"})"));
    // The id is well formed but belongs to no layer, so this goes past the scope check that
    // refused "ftp".
    auto serial = admin.get("/api/settings/verify?scope=layer&id=" + std::string("00000000-0000-4000-8000-00000000ffff"));
    EXPECT_EQ(serial.json()["message"], "لایه یافت نشد");
    EXPECT_EQ(server_->logText(), before);
}

}  // namespace
}  // namespace vakor::general_settings
