/*
 * Runs the revocation list against real files in a temporary directory. A restart is played by
 * creating a second object on the same path and loading it, and the passing of time by handing
 * later times to load() and revoke(). The tests cover persistence and expiry, the floor that
 * replaces entries when the list is full, an unusable file and a failed write.
 */
#include "server/web/session_revocations.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vakor::web {
namespace {

namespace fs = std::filesystem;
using Clock = SessionRevocations::Clock;
using std::chrono::seconds;

constexpr seconds kLifetime{86400};

std::int64_t epoch(Clock::time_point t) { return std::chrono::duration_cast<seconds>(t.time_since_epoch()).count(); }

class RevocationFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() fills in the X characters in place, so it needs a writable array. Config is
        // not created here, which leaves that to the first save.
        char pattern[] = "/tmp/vakor-revoked-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        path_ = dir_ + "/Config/revoked_sessions";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
    std::string path_;
    // Fixed once per test, so exact offsets from it stay valid however long the test runs.
    Clock::time_point now_ = Clock::now();
};

TEST_F(RevocationFile, ARevokedSessionStaysRevokedAcrossALoadButNotPastItsLifetime) {
    SessionRevocations first(path_, kLifetime);
    ASSERT_TRUE(first.load(now_));
    std::int64_t issued = epoch(now_) - 100;
    ASSERT_TRUE(first.revoke("abcDEF012-_", issued, now_));
    // Issued 86390 seconds ago, which leaves it ten seconds to live.
    ASSERT_TRUE(first.revoke("older", epoch(now_) - kLifetime.count() + 10, now_));
    EXPECT_TRUE(first.isRevoked("abcDEF012-_", issued));
    EXPECT_FALSE(first.isRevoked("other", issued));

    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SessionRevocations restarted(path_, kLifetime);
    ASSERT_TRUE(restarted.load(now_));
    EXPECT_TRUE(restarted.isRevoked("abcDEF012-_", issued));
    // The id alone is enough for a match: the issue time of 0 differs from the stored one and is
    // not compared with it.
    EXPECT_TRUE(restarted.isRevoked("older", 0));
    EXPECT_EQ(restarted.size(), 2u);

    // A day later the first is past its lifetime and forgotten; the file shrinks with it.
    SessionRevocations later(path_, kLifetime);
    // At 60 seconds past now_, the oldest time kept is now_ - 86340. The entry from now_ - 86390
    // falls below it; the one from now_ - 100 stays.
    ASSERT_TRUE(later.load(now_ + seconds(60)));
    EXPECT_EQ(later.size(), 1u);
    // After that load the file still has two lines for one entry, so this call rewrites it instead
    // of appending.
    ASSERT_TRUE(later.revoke("newest", epoch(now_), now_ + seconds(60)));
    std::ifstream file(path_);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("older"), std::string::npos) << text.str();
}

TEST_F(RevocationFile, WhenFullTheOldestGivesWayToAFloorThatKeepsItEnded) {
    SessionRevocations list(path_, kLifetime, 3);
    ASSERT_TRUE(list.load(now_));
    std::int64_t base = epoch(now_) - 1000;
    // With room for three, adding id3 pushes out id0 and sets the floor to base; adding id4 pushes
    // out id1 and raises it to base + 1.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(list.revoke("id" + std::to_string(i), base + i, now_));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.floor(), base + 1);
    // id0 and id1 are now refused through the floor, id2 to id4 through their own entries.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.isRevoked("id" + std::to_string(i), base + i)) << i;
    // Sessions issued before the floor end too; later ones that were not logged out do not.
    EXPECT_TRUE(list.isRevoked("never-logged-out", base));
    EXPECT_FALSE(list.isRevoked("never-logged-out", base + 2));

    SessionRevocations restarted(path_, kLifetime, 3);
    ASSERT_TRUE(restarted.load(now_));
    EXPECT_EQ(restarted.floor(), base + 1);
    EXPECT_TRUE(restarted.isRevoked("id0", base));
}

TEST_F(RevocationFile, AnUnreadableFileEndsEverySessionIssuedBeforeTheStart) {
    fs::create_directories(fs::path(path_).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // load() reads it. Its five words cannot be an id and a time.
    std::ofstream(path_) << "this is not a list\n";
    SessionRevocations list(path_, kLifetime);
    EXPECT_FALSE(list.load(now_));
    // The floor is the second of now_, so a session from five seconds earlier is ended and one
    // from a second later is not.
    EXPECT_TRUE(list.isRevoked("any", epoch(now_) - 5));
    EXPECT_FALSE(list.isRevoked("any", epoch(now_) + 1));
}

TEST_F(RevocationFile, AMissingFileIsAnEmptyListAndAFileThatCannotBeWrittenKeepsTheRevocationInMemory) {
    SessionRevocations list(dir_ + "/missing/dir/revoked", kLifetime);
    EXPECT_TRUE(list.load(now_));
    EXPECT_EQ(list.size(), 0u);
    // A directory where the file should be: the write fails, the revocation holds for this run.
    fs::create_directories(dir_ + "/blocked/revoked.tmp");
    // With no file yet, the append turns into a full save, which cannot open "revoked.tmp" because
    // a directory has that name.
    SessionRevocations blocked(dir_ + "/blocked/revoked", kLifetime);
    EXPECT_FALSE(blocked.revoke("id", epoch(now_), now_));
    EXPECT_TRUE(blocked.isRevoked("id", epoch(now_)));
}

}  // namespace
}  // namespace vakor::web
