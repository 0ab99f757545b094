/*
 * Checks the platform file calls against a real scratch folder, reading modes and contents back
 * through the file system and not through the calls under test. The fixture makes a fresh folder
 * for each test with makeTempDirectory and removes it afterwards, so that function has to work
 * before any other test can.
 */
#include "server/platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vakor::platform {
namespace {

namespace fs = std::filesystem;

class PlatformFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = makeTempDirectory("vakor-platform-test-");
        ASSERT_TRUE(made) << made.error().message;
        dir_ = *made;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload does not throw, so a failed cleanup cannot turn into a test
        // failure.
        fs::remove_all(dir_, ignored);
    }
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Keeps the nine permission bits and drops the file type, which st_mode also holds.
        return info.st_mode & 0777;
    }
    fs::path dir_;
};

TEST_F(PlatformFilesTest, OwnerOnlyFileIsNewAndReplacesAnOpenerFile) {
    auto key = dir_ / "session.key";
    // A file left readable by everyone is emptied and closed to others.
    { std::ofstream(key) << "old contents that are longer"; }
    ::chmod(key.c_str(), 0644);
    // The length 3 is given because the data has a zero byte in the middle: a write that treated
    // it as a C string would stop after "k".
    ASSERT_TRUE(writeOwnerOnlyFile(key.string(), std::string("k\0y", 3)));
    EXPECT_EQ(mode(key), 0600u);
    std::ifstream in(key, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, std::string("k\0y", 3));

    auto other = dir_ / "other.key";
    { std::ofstream(other) << "x"; }
    ::chmod(other.c_str(), 0666);
    ASSERT_TRUE(restrictToOwner(other.string()));
    EXPECT_EQ(mode(other), 0600u);
    // The parent folder does not exist, and the call reports that instead of creating it.
    EXPECT_FALSE(writeOwnerOnlyFile((dir_ / "missing" / "k").string(), "k"));
}

TEST_F(PlatformFilesTest, TempDirectoriesAreDistinct) {
    auto second = makeTempDirectory("vakor-platform-test-");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, dir_.string());
    EXPECT_TRUE(fs::is_directory(*second));
    fs::remove_all(*second);
}

TEST_F(PlatformFilesTest, ReadOnlyFileReadsAtOffsetsAndRefusesALink) {
    auto file = dir_ / "a.wav";
    { std::ofstream(file, std::ios::binary) << "0123456789"; }
    ReadOnlyFile opened(file.string());
    ASSERT_TRUE(opened.valid());
    char buffer[8] = {};
    // The file has 10 bytes, so 4 bytes from offset 6 are exactly the last ones, and offset 10 is
    // the end, where a read gives 0 and not -1.
    EXPECT_EQ(opened.readAt(buffer, 4, 6), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(opened.readAt(buffer, 4, 10), 0);
    ReadOnlyFile moved(std::move(opened));
    EXPECT_TRUE(moved.valid());
    // The moved-from object must give up its handle, or both destructors would close it.
    EXPECT_FALSE(opened.valid());

    fs::create_symlink(file, dir_ / "link.wav");
    EXPECT_FALSE(ReadOnlyFile((dir_ / "link.wav").string()).valid());
    EXPECT_FALSE(ReadOnlyFile((dir_ / "none.wav").string()).valid());
}

TEST_F(PlatformFilesTest, LogFileIsEmptiedAndReadableByTheGroupOnly) {
    auto log = dir_ / "server.log";
    { std::ofstream(log) << "an earlier run"; }
    ::chmod(log.c_str(), 0666);
    auto created = createLogFile(log.string());
    ASSERT_TRUE(created) << created.error().message;
    std::fputs("line\n", *created);
    std::fflush(*created);
    syncFile(*created);
    std::fclose(*created);
    EXPECT_EQ(mode(log), 0640u);
    // "line\n" is 5 bytes. Had the 14 bytes of the earlier run not been cleared, the file would
    // still be 14 long.
    EXPECT_EQ(fs::file_size(log), 5u);
    EXPECT_FALSE(createLogFile((dir_ / "missing" / "x.log").string()));
}

}  // namespace
}  // namespace vakor::platform
