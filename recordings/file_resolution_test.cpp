// The resolver over a real database built from the schema and real files under a share root of
// the test's own.
#include "recordings/file_resolution.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "recordings/file_exists_timeout.h"
#include "recordings/platform_paths.h"
#include "server/db/testing/test_database.h"

namespace vakor::recordings {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Needs its suffix: the bare name OfflineCallInfo is refused by the resolver, as a test below
// shows.
constexpr const char* kTable = "OfflineCallInfo_Test";

// Every test of this program resolves under one share root, fixed before the first use.
class ShareRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The process ID keeps two runs on one machine from sharing, and deleting, each other's
        // files.
        root = fs::temp_directory_path() / ("vakor-shares-" + std::to_string(::getpid()));
        fs::create_directories(root);
        ::setenv(platform::kShareRootEnv, root.c_str(), 1);
        // Stops early if the root in use is not the directory just made; otherwise files placed by
        // the tests could land somewhere else.
        ASSERT_EQ(platform::shareRoot(), root.string());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static inline fs::path root;
};
// Registered during static initialisation, before any test runs. GoogleTest takes ownership of the
// environment and deletes it, so nothing here does; the variable exists only for its initialiser.
[[maybe_unused]] const auto* const kShareRoot = ::testing::AddGlobalTestEnvironment(new ShareRootEnvironment);

// Puts a file at the local place of a Windows path.
void placeFile(const std::string& windowsPath) {
    auto local = platform::localPath(windowsPath);
    // A failed ASSERT leaves only this helper. The test is marked as failed but carries on after
    // the call.
    ASSERT_TRUE(local.has_value()) << windowsPath;
    fs::create_directories(fs::path(*local).parent_path());
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // a test looks for it.
    std::ofstream(*local) << "RIFF....WAVE";
}

// An SQL string literal with inner quotes doubled: it's becomes 'it''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// No value gives a bare NULL without quotes, which the database keeps apart from an empty string.
std::string sqlValue(const std::optional<std::string>& text) { return text ? quoted(*text) : "NULL"; }

// GoogleTest builds a new fixture for each test, so the database, both caches and the clock start
// fresh and no test sees another's cached paths.
class FileResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto added = database.addCallTable(kTable);
        ASSERT_TRUE(added.ok()) << added.error().message;
        // The rows differ on purpose: locations 1 and 2 are the same directory spelled
        // differently, server 1 has two storage paths, server 2 has none, and server 3 has one
        // with a NULL user name. The archive server's name carries blanks, so the expected paths
        // also show that it gets trimmed. The raw string lets backslashes reach the database
        // unchanged.
        seed(R"(
            INSERT INTO OfflinePath (VF_Id, Path) VALUES
              ('10000000-0000-0000-0000-000000000001', 'D:\Rec'),
              ('10000000-0000-0000-0000-000000000002', ' d:\Rec\ '),
              ('10000000-0000-0000-0000-000000000003', '\\REC1\Share'),
              ('10000000-0000-0000-0000-000000000004', '\\ARCH\VakorArchive\Calls\2024');
            INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName) VALUES
              ('20000000-0000-0000-0000-000000000001', 1, 'REC1'),
              ('20000000-0000-0000-0000-000000000002', 2, 'REC2'),
              ('20000000-0000-0000-0000-000000000003', 3, 'REC3');
            INSERT INTO OfflineRecordServerPath (RecorderServerPointer, Path, UserName, Password) VALUES
              ('20000000-0000-0000-0000-000000000001', 'E:\First', 'u', 'p'),
              ('20000000-0000-0000-0000-000000000001', 'E:\Second', 'u', 'p'),
              ('20000000-0000-0000-0000-000000000003', '\\REC3\Calls', NULL, 'p');
            INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('5c8c059c-b815-4c0b-9fc2-8f2d67289dbb', 'archiveServerName');
            INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue)
              VALUES ('5c8c059c-b815-4c0b-9fc2-8f2d67289dbb', 1, ' ARCH ');
        )");
    }

    void seed(const std::string& script) {
        auto done = database.run(script);
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    // An argument left as nullopt is written as NULL, which is how the cases express a call
    // without a location, server, save type or file name.
    void addCall(const std::string& callID, std::optional<std::string> fileName, std::optional<int> saveType,
                 std::optional<std::string> locationID, std::optional<int> serverID) {
        seed(std::string("INSERT INTO ") + kTable +
             " (CallID, CallType, FileName, SaveType, LocationID, RecordServerID) VALUES (" + quoted(callID) +
             ", 'Incoming_Call', " + sqlValue(fileName) + ", " + (saveType ? std::to_string(*saveType) : "NULL") +
             ", " + sqlValue(locationID) + ", " + (serverID ? std::to_string(*serverID) : "NULL") + ");");
    }

    AudioResolveResult resolve(const std::string& callID, const std::string& table = kTable) {
        return resolver.resolve(database.db(), callID, table);
    }

    db::testing::TestDatabase database;
    // A clock moved by hand: tests add to it to age cache entries without sleeping.
    AudioPathCache::Clock::time_point now{AudioPathCache::Clock::duration(1'000'000)};
    // The lambda reads the member at each call, so a later change to now takes effect at once.
    AudioPathCache paths{[this] { return now; }};
    SettingsCache settings;
    // Declared last because it refers to settings and paths; members are destroyed in reverse
    // order, so the resolver goes first. It uses the same existence check as resolveFilePath, but
    // its own caches.
    FileResolver resolver{settings, paths, [](const std::string& path) { return fileExistsTimeout(path, kFileExistsTimeout); }};
};

TEST_F(FileResolutionTest, BuildsThePathFromLocationServerAndArchiveSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> fileName;
        std::optional<int> saveType;
        std::optional<std::string> locationID;
        std::optional<int> serverID;
        std::string path;
        std::string extension;
    };
    const Case cases[] = {
        {"drive location on the archive server's admin share", "2024\\a", 1, "10000000-0000-0000-0000-000000000001",
         std::nullopt, "\\\\ARCH\\D$\\Rec\\2024\\a.WAV", ".WAV"},
        {"lower-case drive, blanks and trailing backslash", "2024\\a", 1, "10000000-0000-0000-0000-000000000002",
         std::nullopt, "\\\\ARCH\\D$\\Rec\\2024\\a.WAV", ".WAV"},
        {"file name with blanks around it", " 2024\\a ", 2, "10000000-0000-0000-0000-000000000001", std::nullopt,
         "\\\\ARCH\\D$\\Rec\\2024\\a.WAV", ".WAV"},
        {"UNC location stays", "x", 6, "10000000-0000-0000-0000-000000000003", 1, "\\\\REC1\\Share\\x.MP3", ".MP3"},
        {"location wins over the server", "v", 5, "10000000-0000-0000-0000-000000000003", 1, "\\\\REC1\\Share\\v.VKR",
         ".VKR"},
        {"first of the server's two storage paths", "y", 5, std::nullopt, 1, "\\\\ARCH\\E$\\First\\y.VKR", ".VKR"},
        {"unknown location falls back to the server", "y", 0, "10000000-0000-0000-0000-0000000000ff", 1,
         "\\\\ARCH\\E$\\First\\y.BIN", ".BIN"},
        {"server without storage path: relative under the archive base", "z", 4, std::nullopt, 2,
         "\\\\ARCH\\VakorArchive\\z.TIF", ".TIF"},
        {"storage path with a NULL value does not count", "z", 9, std::nullopt, 3, "\\\\ARCH\\VakorArchive\\z.WAV",
         ".WAV"},
        {"relative path starting with the archive folder", "VakorArchive\\2024\\b", std::nullopt, std::nullopt,
         std::nullopt, "\\\\ARCH\\VakorArchive\\2024\\b.WAV", ".WAV"},
        {"unknown server", "w", 3, std::nullopt, 77, "\\\\ARCH\\VakorArchive\\w.WAV", ".WAV"},
        {"no file name", std::nullopt, 4, "10000000-0000-0000-0000-000000000001", 1, "", ".TIF"},
        {"blank file name", "   ", 6, "10000000-0000-0000-0000-000000000001", 1, "", ".MP3"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Starting at 10 keeps the suffix at two digits, so the last group of the GUID has its
        // twelve characters. A separate ID per case also keeps an earlier case's cached result
        // from answering.
        std::string callID = "30000000-0000-0000-0000-0000000000" + std::to_string(10 + n++);
        addCall(callID, c.fileName, c.saveType, c.locationID, c.serverID);
        auto result = resolve(callID);
        EXPECT_EQ(result.FullPath, c.path) << c.name;
        EXPECT_EQ(result.Extension, c.extension) << c.name;
        // No files are placed here: a path is reported even when nothing is found at it.
        EXPECT_FALSE(result.FileExists) << c.name;
    }
}

TEST_F(FileResolutionTest, DrivePathStaysLocalWithoutAnArchiveServer) {
    // Has to run before the first resolve, since the settings cache would otherwise go on using
    // the old name. An empty value counts as no archive server.
    seed("UPDATE VF_GeneralSetting SET strValue = '' ;");
    addCall("30000000-0000-0000-0000-000000000001", "2024\\a", 1, "10000000-0000-0000-0000-000000000001", std::nullopt);
    EXPECT_EQ(resolve("30000000-0000-0000-0000-000000000001").FullPath, "D:\\Rec\\2024\\a.WAV");
}

TEST_F(FileResolutionTest, ChecksTheFileWhereThePathLeads) {
    addCall("30000000-0000-0000-0000-000000000001", "2024\\a", 1, "10000000-0000-0000-0000-000000000001", std::nullopt);
    // Placed before resolving, because a miss would be cached and hide the file.
    placeFile("\\\\ARCH\\D$\\Rec\\2024\\a.WAV");
    auto result = resolve("30000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(result.FileExists);
    EXPECT_TRUE(result.available());
}

TEST_F(FileResolutionTest, UnknownCallGivesAnEmptyPathWithWavCachedAsAMiss) {
    auto unknown = resolve("30000000-0000-0000-0000-00000000abcd");
    EXPECT_EQ(unknown.FullPath, "");
    EXPECT_EQ(unknown.Extension, ".WAV");
    EXPECT_FALSE(unknown.FileExists);
    // The miss itself takes up an entry, which is what keeps the call added next out of sight for
    // a while.
    EXPECT_EQ(paths.size(), 1u);

    addCall("30000000-0000-0000-0000-00000000abcd", "a", 6, "10000000-0000-0000-0000-000000000003", std::nullopt);
    // One second before expiry the old miss still answers, although the call now exists.
    now += pathNegTTL - 1s;
    EXPECT_EQ(resolve("30000000-0000-0000-0000-00000000abcd").FullPath, "");
    // The entry's age now equals the limit exactly, and that already counts as expired.
    now += 1s;
    EXPECT_EQ(resolve("30000000-0000-0000-0000-00000000abcd").FullPath, "\\\\REC1\\Share\\a.MP3");
}

TEST_F(FileResolutionTest, InvalidTableNameGivesAnAllEmptyResultAndCachesNothing) {
    // In turn: no suffix, another table, SQL after a valid start, and wrong case.
    for (const char* table : {"OfflineCallInfo", "Users", "OfflineCallInfo_1; DROP TABLE Users", "offlinecallinfo_1"}) {
        auto result = resolve("30000000-0000-0000-0000-000000000001", table);
        EXPECT_EQ(result.FullPath, "") << table;
        // The empty extension tells a refused table name from an unknown call, which gives ".WAV".
        EXPECT_EQ(result.Extension, "") << table;
        EXPECT_FALSE(result.FileExists) << table;
    }
    EXPECT_EQ(paths.size(), 0u);
}

TEST_F(FileResolutionTest, MissingTableIsAMissCachedForFifteenSeconds) {
    // This name passes the pattern but no such table exists, so the query itself fails. The
    // failure is cached just like an unknown call.
    auto result = resolve("30000000-0000-0000-0000-000000000001", "OfflineCallInfo_Gone");
    EXPECT_EQ(result.FullPath, "");
    EXPECT_EQ(result.Extension, ".WAV");
    EXPECT_EQ(paths.size(), 1u);
}

TEST_F(FileResolutionTest, FoundFileIsNotLookedUpAgainForTenMinutes) {
    addCall("30000000-0000-0000-0000-000000000001", "2024\\found", 1, "10000000-0000-0000-0000-000000000003", std::nullopt);
    placeFile("\\\\REC1\\Share\\2024\\found.WAV");
    ASSERT_TRUE(resolve("30000000-0000-0000-0000-000000000001").available());

    // Neither the database nor the share is asked while the entry is fresh.
    seed(std::string("DELETE FROM ") + kTable + ";");
    // With both the row and the file gone, a positive answer can come only from the cache.
    fs::remove(*platform::localPath("\\\\REC1\\Share\\2024\\found.WAV"));
    now += pathPosTTL - 1s;
    EXPECT_TRUE(resolve("30000000-0000-0000-0000-000000000001").available());
    now += 1s;
    auto again = resolve("30000000-0000-0000-0000-000000000001");
    EXPECT_FALSE(again.available());
    // An empty path, and not merely a missing file, shows that the call row was read again after
    // expiry.
    EXPECT_EQ(again.FullPath, "");
}

TEST_F(FileResolutionTest, MissingFileIsCheckedAgainAfterFifteenSeconds) {
    addCall("30000000-0000-0000-0000-000000000001", "2024\\late", 1, "10000000-0000-0000-0000-000000000003", std::nullopt);
    // Here the path is known and only the file is missing; the test shows that such a result also
    // gets the short lifetime of a miss.
    EXPECT_FALSE(resolve("30000000-0000-0000-0000-000000000001").FileExists);
    placeFile("\\\\REC1\\Share\\2024\\late.WAV");  // archiving finished
    now += pathNegTTL - 1s;
    EXPECT_FALSE(resolve("30000000-0000-0000-0000-000000000001").FileExists);
    now += 1s;
    EXPECT_TRUE(resolve("30000000-0000-0000-0000-000000000001").FileExists);
}

TEST_F(FileResolutionTest, SettingsResetLocatesRecordingsAfreshAtOnce) {
    addCall("30000000-0000-0000-0000-000000000001", "2024\\a", 1, "10000000-0000-0000-0000-000000000001", std::nullopt);
    placeFile("\\\\ARCH\\D$\\Rec\\2024\\a.WAV");
    // A file is placed under both servers, so the existence check succeeds either way and the path
    // alone tells which name was used.
    placeFile("\\\\ARCH2\\D$\\Rec\\2024\\a.WAV");
    EXPECT_EQ(resolve("30000000-0000-0000-0000-000000000001").FullPath, "\\\\ARCH\\D$\\Rec\\2024\\a.WAV");

    seed("UPDATE VF_GeneralSetting SET strValue = 'ARCH2';");
    // The changed setting has no effect yet, because the finished path is still cached.
    EXPECT_EQ(resolve("30000000-0000-0000-0000-000000000001").FullPath, "\\\\ARCH\\D$\\Rec\\2024\\a.WAV");
    // The path cache is passed in because its paths were built from the old settings. Clearing the
    // settings alone would leave the old path being served.
    settings.reset(paths);
    EXPECT_EQ(paths.size(), 0u);
    EXPECT_EQ(resolve("30000000-0000-0000-0000-000000000001").FullPath, "\\\\ARCH2\\D$\\Rec\\2024\\a.WAV");
}

// Six threads resolve overlapping calls while a seventh keeps clearing both caches. A deadlock
// between the caches' locks would show up as a test that does not finish, a mixed-up answer as a
// wrong path.
TEST_F(FileResolutionTest, ConcurrentResolutionsAndResetsFinishWithConsistentAnswers) {
    constexpr int kCalls = 40;
    constexpr int kRounds = 30;
    for (int i = 0; i < kCalls; ++i) {
        // With 40 calls the suffix runs from 10 to 49 and keeps two digits.
        addCall("40000000-0000-0000-0000-0000000000" + std::to_string(10 + i), "c" + std::to_string(i), 1,
                "10000000-0000-0000-0000-000000000003", std::nullopt);
    }
    std::atomic<int> wrong{0};
    {
        // Lives in a block of its own so that the threads are joined at its end, before the count
        // is checked.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    // Each thread starts seven calls after the previous one: thread 0 covers calls
                    // 0 to 29 and thread 1 covers 7 to 36, so they compete for the same keys.
                    // Thread 5 starts at 35 and wraps round to 0 in its sixth round.
                    int i = (t * 7 + round) % kCalls;
                    auto result = resolve("40000000-0000-0000-0000-0000000000" + std::to_string(10 + i));
                    // Counted in an atomic and compared once at the end, which keeps assertions
                    // out of the threads. The location is a UNC share, so the expected path does
                    // not depend on the archive settings being reset meanwhile.
                    if (result.FullPath != "\\\\REC1\\Share\\c" + std::to_string(i) + ".WAV") ++wrong;
                }
            });
        }
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) settings.reset(paths);
        });
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vakor::recordings
