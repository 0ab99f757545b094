// Saving the general settings through the handler, on a database built from the schema: what
// each kind of value writes, the password rule, the all-or-nothing save and the caches.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordings/file_resolution.h"
#include "recordings/settings_cache.h"
#include "settings/general/general_handlers.h"
#include "settings/general/setting_fields.h"
#include "settings/general/testing/settings_test_support.h"

namespace vakor::general_settings {
namespace {

using nlohmann::json;
using namespace testing;

// GoogleTest builds the fixture anew for each test, so every test starts with its own
// SettingsDatabase, holding the definitions of all settings but no setting rows. The row counts
// checked below rely on that.
class SettingsSave : public ::testing::Test {
protected:
    // The key has to be installed before a password is saved, and once per suite is enough because
    // no test here replaces it. It is the same key that opensslDecrypt is given, which is what
    // makes the stored text readable to the test.
    static void SetUpTestSuite() { config::installCipherKey(testing::testCipherKey()); }

    testing::Answer save(const std::string& body) { return settings.call(settingsSaveHandler, "POST", body); }

    SettingsDatabase settings;
};

TEST_F(SettingsSave, PasswordsAreStoredEncryptedOnlyWhenARealOneIsSent) {
    struct Case {
        const char* name;
        std::string body;
        bool written;
    };
    // Six of the seven bodies must leave the old secret alone: a missing key, null, blanks
    // including a tab, and the bullet mask, which stays a mask with blanks around it. In the last
    // one only the outer blanks are dropped, so "  s3cr3t pass  " becomes "s3cr3t pass" with its
    // inner space kept.
    const std::vector<Case> cases = {
        {"absent", R"({"archiveServerUser": "u"})", false},
        {"null", R"({"archiveServerPass": null})", false},
        {"empty", R"({"archiveServerPass": ""})", false},
        {"blanks", R"({"archiveServerPass": "  \t "})", false},
        {"mask", R"({"archiveServerPass": "••••••"})", false},
        {"mask with blanks", R"({"archiveServerPass": " •••••• "})", false},
        {"real", R"({"archiveServerPass": "  s3cr3t pass  "})", true},
    };
    for (const auto& c : cases) {
        // Every case starts again from the same marker, since storeText replaces the row. Finding
        // "OLD-CIPHER" afterwards shows that the save neither overwrote nor emptied it.
        settings.storeText(kArchivePass, "OLD-CIPHER");
        auto answer = save(c.body);
        ASSERT_EQ(answer.status, 200) << c.name << ": " << answer.body;
        EXPECT_EQ(answer.body["ok"], true) << c.name;
        auto stored = settings.storedText(kArchivePass);
        ASSERT_TRUE(stored) << c.name;
        if (!c.written) {
            EXPECT_EQ(*stored, "OLD-CIPHER") << c.name;
            // A password that was passed over must not be reported as saved, even though the
            // answer is still ok.
            EXPECT_EQ(answer.body["saved"].dump().find("archiveServerPass"), std::string::npos) << c.name;
            continue;
        }
        EXPECT_EQ(answer.body["saved"], json::array({"archiveServerPass"}));
        // Two checks are needed: the text must not contain the password, and it must decrypt to
        // it. Either one alone would accept a wrong result, such as garbage or plain text.
        EXPECT_EQ(stored->find("s3cr3t"), std::string::npos) << "stored in the clear: " << *stored;
        EXPECT_EQ(testing::opensslDecrypt(testing::testCipherKey(), *stored), "s3cr3t pass");
    }
}

TEST_F(SettingsSave, ValuesOfEachKindAreWrittenAndTheSavedKeysSorted) {
    // Only this setting has a row beforehand, so the one save both updates a row and inserts three
    // new ones, which gives the 4 rows counted below.
    settings.storeText(kSqlName, "OLD");
    auto answer = save(R"({"sqlServerName": " DB-2 ", "archivePath": "", "pmRecycle": true, "pmEncryption": false,
                           "unknownKey": 5})");
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The whole body is compared, so "unknownKey" must appear in neither list, and the saved keys
    // must be in alphabetical order although they were sent in another.
    EXPECT_EQ(answer.body, json::parse(R"({"ok": true, "saved": ["archivePath", "pmEncryption", "pmRecycle",
                                            "sqlServerName"], "not_saved": []})"));
    EXPECT_EQ(settings.storedText(kSqlName), "DB-2");
    EXPECT_EQ(settings.storedText(kArchivePath), "");  // an emptied text is written empty
    EXPECT_EQ(settings.storedInt(kRecycle), 1);
    EXPECT_EQ(settings.storedInt(kEncryption), 0);
    EXPECT_EQ(settings.settingRows(), 4);

    auto again = save(R"({"pmRecycle": false})");
    EXPECT_EQ(again.body["saved"], json::array({"pmRecycle"}));
    EXPECT_EQ(settings.storedInt(kRecycle), 0);
    EXPECT_EQ(settings.settingRows(), 4) << "the existing row is updated, not doubled";
}

TEST_F(SettingsSave, ABodyWithoutSettingsTouchesNothing) {
    // Without the settings table, any save that touched the database would fail.
    settings.run("DROP TABLE VF_GeneralSetting;");
    // The third body has an unknown key and a known one set to null. Null counts as not sent, so
    // this body too must end before the database is reached.
    for (const char* body : {"{}", "null", R"({"somethingElse": 1, "archiveServerName": null})"}) {
        auto answer = save(body);
        EXPECT_EQ(answer.status, 200) << body;
        EXPECT_EQ(answer.body, json::parse(R"({"ok": true, "saved": [], "not_saved": []})")) << body;
    }
    // This is the counter-check: with one real setting the missing table is noticed, and "saved"
    // is null instead of an empty list. It shows that the bodies above passed because they never
    // got that far.
    auto real = save(R"({"pmRecycle": true})");
    EXPECT_EQ(real.status, 200);
    EXPECT_EQ(real.body, json::parse(R"({"ok": false, "error": "جدول تنظیمات در این دیتابیس یافت نشد", "saved": null})"));
}

TEST_F(SettingsSave, MalformedBodiesAreRefusedAndWriteNothing) {
    settings.storeText(kArchiveName, "KEEP");
    // Two bodies pair a valid archive name with a pmRecycle of the wrong type, once before it and
    // once after. All values must therefore be checked before the first write, or "NEW" would
    // replace "KEEP". Neither the text "true" nor the number 1 is taken for a boolean.
    const std::vector<std::string> bodies = {
        "",
        "not json",
        "[]",
        "\"text\"",
        R"({"archiveServerName": 5})",
        R"({"archiveServerName": "NEW", "pmRecycle": "true"})",
        R"({"pmRecycle": 1, "archiveServerName": "NEW"})",
        R"({"archiveServerPass": false})",
        R"({"archiveServerName": ["NEW"]})",
    };
    for (const auto& body : bodies) {
        auto answer = save(body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, json::parse(R"({"error": "بدشکل داده ورودی"})")) << body;
    }
    EXPECT_EQ(settings.storedText(kArchiveName), "KEEP");
    EXPECT_EQ(settings.settingRows(), 1);
}

TEST_F(SettingsSave, KeysTheFrameworkDoesNotDefineAreReportedAsNotSaved) {
    // Removing the two definitions leaves their pointers unknown to VakorFrameWork. A new row for
    // them is then not written, while pmRecycle in the same request still is.
    settings.run(std::string("DELETE FROM VakorFrameWork WHERE VF_Id IN ('") + kIvrServer + "', '" + kSqlName + "');");
    auto answer = save(R"({"pmIvrServer": true, "pmRecycle": true, "sqlServerName": "DB"})");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, json::parse(R"({"ok": true, "saved": ["pmRecycle"], "not_saved": ["pmIvrServer",
                                            "sqlServerName"]})"));
    // storedInt is empty only when there is no row to read, so this checks that the row is absent,
    // not that its value is 0.
    EXPECT_FALSE(settings.storedInt(kIvrServer));
    EXPECT_FALSE(settings.storedText(kSqlName));

    // A row that already exists is updated even when its definition has gone.
    settings.storeText(kSqlName, "OLD");
    auto update = save(R"({"sqlServerName": "DB"})");
    EXPECT_EQ(update.body["saved"], json::array({"sqlServerName"}));
    EXPECT_EQ(settings.storedText(kSqlName), "DB");
}

TEST_F(SettingsSave, AFailingWriteLeavesEverySettingAndTheCachesAsTheyWere) {
    settings.storeText(kArchiveName, "OLD");
    // This row must exist before the save, because the trigger below fires on UPDATE and would let
    // an INSERT through.
    settings.storeText(kArchivePath, "OLD-PATH");
    // This read fills the cache with "OLD". Without it the later checks could not tell a cache
    // that was kept from one that was read afresh.
    EXPECT_EQ(recordings::settingsCache().archiveServerName(settings.db()), "OLD");
    // Changed behind the cache's back: only a reset makes the resolver read it.
    settings.storeText(kArchiveName, "DIRECT");
    // The second write of the save fails.
    settings.run(std::string("CREATE TRIGGER LockArchivePath BEFORE UPDATE ON VF_GeneralSetting WHEN NEW.VFPointer = '") +
                 kArchivePath + "' BEGIN SELECT RAISE(ABORT, 'archive path is locked'); END;");

    auto failed = save(R"({"archiveServerName": "NEW", "archivePath": "NEW-PATH", "pmRecycle": true})");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body["ok"], false);
    EXPECT_TRUE(failed.body["saved"].is_null());
    std::string error = failed.body.value("error", "");
    // rfind from position 0 matches only at the start, so this is a prefix test. The database's
    // own message must follow the prefix.
    EXPECT_EQ(error.rfind("ذخیره تنظیمات ناموفق: ", 0), 0u) << error;
    EXPECT_NE(error.find("archive path is locked"), std::string::npos) << error;
    EXPECT_EQ(settings.storedText(kArchiveName), "DIRECT") << "the first write was rolled back";
    EXPECT_EQ(settings.storedText(kArchivePath), "OLD-PATH");
    EXPECT_FALSE(settings.storedInt(kRecycle));
    // The table now says "DIRECT", so getting "OLD" proves that the answer still comes from the
    // cache and that the failed save did not reset it.
    EXPECT_EQ(recordings::settingsCache().archiveServerName(settings.db()), "OLD") << "caches were reset";

    settings.run("DROP TRIGGER LockArchivePath;");
    // With the trigger gone the same two values are committed, and the cache must now give "NEW".
    // A save that forgot the reset would still show "OLD".
    auto saved = save(R"({"archiveServerName": "NEW", "archivePath": "NEW-PATH"})");
    EXPECT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(recordings::settingsCache().archiveServerName(settings.db()), "NEW");
}

TEST_F(SettingsSave, TheResolverUsesTheTrimmedArchiveNameFromTheNextResolutionOn) {
    const std::string table = "OfflineCallInfo_1";
    const std::string call = "c0000000-0000-4000-8000-000000000001";
    ASSERT_TRUE(settings.test().addCallTable(table));
    // The recording lies under D:\Rec with the file name 2024\a. With a server name the resolver
    // turns the drive into a share and adds the extension, which gives \\OLD\D$\Rec\2024\a.WAV.
    settings.run("INSERT INTO OfflinePath (VF_Id, Path) VALUES ('e0000000-0000-4000-8000-000000000001', 'D:\\Rec');"
                 "INSERT INTO " + table + " (CallID, FileName, SaveType, LocationID) VALUES ('" + call +
                 "', '2024\\a', 1, 'e0000000-0000-4000-8000-000000000001');");
    settings.storeText(kArchiveName, "OLD");
    // Resolving once before the save makes the resolver use the old name, so the second resolution
    // shows that the change takes effect without a restart.
    EXPECT_EQ(recordings::resolveFilePath(settings.db(), call, table).FullPath, "\\\\OLD\\D$\\Rec\\2024\\a.WAV");

    auto answer = save("{\"archiveServerName\": \"  ARCH \\t\"}");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(settings.storedText(kArchiveName), "ARCH");
    EXPECT_EQ(recordings::resolveFilePath(settings.db(), call, table).FullPath, "\\\\ARCH\\D$\\Rec\\2024\\a.WAV");
}

}  // namespace
}  // namespace vakor::general_settings
