/*
 * Checks when SettingsCache queries the database and what it keeps, against a test database that
 * the cases change between calls. A change made after a load must stay unseen until reset, and a
 * load that finds nothing must leave the earlier value. Other cases cover how the archive base is
 * cut from a stored path and that reset also empties the path cache.
 */
#include "recordings/settings_cache.h"

#include <gtest/gtest.h>

#include "recordings/path_cache.h"
#include "server/db/testing/test_database.h"

namespace vakor::recordings {
namespace {

// Holds its own SettingsCache and AudioPathCache, not the process-wide ones, so nothing remembered
// in one test reaches the next.
class SettingsCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        seed(R"(
            INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('5c8c059c-b815-4c0b-9fc2-8f2d67289dbb', 'archiveServerName');
            INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue)
              VALUES ('5c8c059c-b815-4c0b-9fc2-8f2d67289dbb', 1, '  ARCH  ');
        )");
    }

    // ASSERT_TRUE leaves only this helper: a failed script marks the test as failed, but a test
    // body that called it goes on.
    void seed(const std::string& script) {
        auto done = database.run(script);
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    db::testing::TestDatabase database;
    SettingsCache settings;
    AudioPathCache paths;
};

TEST_F(SettingsCacheTest, ArchiveServerNameIsReadOncePerReset) {
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH");
    seed("UPDATE VF_GeneralSetting SET strValue = 'ARCH2';");
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH");
    settings.reset(paths);
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH2");
}

TEST_F(SettingsCacheTest, FailedLoadKeepsTheRememberedNameAndAnEmptyOneIsRemembered) {
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH");
    seed("DELETE FROM VF_GeneralSetting;");
    settings.reset(paths);
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH") << "no row: the old value stays";
    seed("INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue) VALUES ('5c8c059c-b815-4c0b-9fc2-8f2d67289dbb', 1, NULL);");
    settings.reset(paths);
    EXPECT_EQ(settings.archiveServerName(database.db()), "ARCH") << "NULL: the old value stays";
    // Blanks trim to an empty string, which counts as a successful load, so it replaces ARCH where
    // a missing row or NULL did not.
    seed("UPDATE VF_GeneralSetting SET strValue = '   ';");
    settings.reset(paths);
    EXPECT_EQ(settings.archiveServerName(database.db()), "");
}

TEST_F(SettingsCacheTest, NameIsEmptyWithoutTheSettingsTable) {
    seed("DROP TABLE VF_GeneralSetting;");
    EXPECT_EQ(settings.archiveServerName(database.db()), "");
}

TEST_F(SettingsCacheTest, ArchiveBaseEndsAfterTheFirstArchiveFolder) {
    // The D: row fails the query's LIKE, which wants two leading backslashes. In the other, the
    // folder name starts at index 7 and is 12 long, so the first 19 characters and a backslash are
    // kept and the second VakorArchive is dropped.
    seed(R"(INSERT INTO OfflinePath (Path) VALUES ('D:\VakorArchive\x'), ('\\ARCH\VakorArchive\Calls\VakorArchive\2024');)");
    EXPECT_EQ(settings.vakorArchiveBase(database.db()), "\\\\ARCH\\VakorArchive\\");
}

TEST_F(SettingsCacheTest, ArchiveBaseNeedsAShareAndTheExactFolderName) {
    struct Case {
        const char* paths;
        std::string base;
    };
    const Case cases[] = {
        {"('D:\\VakorArchive\\x')", ""},
        {"('VakorArchive\\x')", ""},
        {"('\\\\ARCH\\vakorarchive\\x')", ""},
        {"('\\\\ARCH\\Calls')", ""},
        {"('\\\\NAS\\share\\VakorArchive')", "\\\\NAS\\share\\VakorArchive\\"},
    };
    for (const auto& c : cases) {
        seed(std::string("DELETE FROM OfflinePath; INSERT INTO OfflinePath (Path) VALUES ") + c.paths + ";");
        // A new cache for each case, since a shared one would load in the first case and answer
        // empty for the rest.
        SettingsCache fresh;
        EXPECT_EQ(fresh.vakorArchiveBase(database.db()), c.base) << c.paths;
    }
}

TEST_F(SettingsCacheTest, ArchiveBaseIsReadOncePerResetAndKeptWhenNoneIsFound) {
    seed(R"(INSERT INTO OfflinePath (Path) VALUES ('\\ARCH\VakorArchive\2024');)");
    EXPECT_EQ(settings.vakorArchiveBase(database.db()), "\\\\ARCH\\VakorArchive\\");
    seed(R"(UPDATE OfflinePath SET Path = '\\ARCH2\VakorArchive\2024';)");
    EXPECT_EQ(settings.vakorArchiveBase(database.db()), "\\\\ARCH\\VakorArchive\\");
    settings.reset(paths);
    EXPECT_EQ(settings.vakorArchiveBase(database.db()), "\\\\ARCH2\\VakorArchive\\");
    seed("DELETE FROM OfflinePath;");
    settings.reset(paths);
    EXPECT_EQ(settings.vakorArchiveBase(database.db()), "\\\\ARCH2\\VakorArchive\\");
}

TEST_F(SettingsCacheTest, ResetEmptiesTheLocationCache) {
    paths.store("a|OfflineCallInfo1", {"\\\\H\\S\\a.WAV", ".WAV", true});
    settings.reset(paths);
    EXPECT_EQ(paths.size(), 0u);
}

}  // namespace
}  // namespace vakor::recordings
