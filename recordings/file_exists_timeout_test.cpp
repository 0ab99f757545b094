#include "recordings/file_exists_timeout.h"

#include <filesystem>
#include <fstream>
#include <future>

#include <unistd.h>

#include <gtest/gtest.h>

#include "recordings/platform_paths.h"

namespace vakor::recordings {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A stall far longer than any limit: a check that answers at all answered by its limit.
constexpr auto kHungShare = 120s;

class FileExistsTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vakor-exists-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "hung");
        fs::create_directories(dir / "live");
        std::ofstream(dir / "hung" / "a.wav") << "RIFF";
        std::ofstream(dir / "live" / "a.wav") << "RIFF";
    }
    void TearDown() override {
        platform::setMetadataStallForTesting("", 0ms);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string path(const std::string& relative) const { return (dir / relative).string(); }

    fs::path dir;
};

TEST_F(FileExistsTimeoutTest, ReportsFilesAndDirectoriesAndNothingElse) {
    EXPECT_TRUE(fileExistsTimeout(path("live/a.wav"), kFileExistsTimeout));
    EXPECT_TRUE(fileExistsTimeout(path("live"), kFileExistsTimeout));
    EXPECT_FALSE(fileExistsTimeout(path("live/b.wav"), kFileExistsTimeout));
    EXPECT_FALSE(fileExistsTimeout(path("nowhere/a.wav"), kFileExistsTimeout));
}

TEST_F(FileExistsTimeoutTest, AShareThatDoesNotAnswerCountsAsMissingAtTheLimit) {
    platform::setMetadataStallForTesting(path("hung"), kHungShare);
    auto hung = std::async(std::launch::async, [&] { return fileExistsTimeout(path("hung/a.wav"), kFileExistsTimeout); });
    // Other checks go on meanwhile.
    EXPECT_TRUE(fileExistsTimeout(path("live/a.wav"), kFileExistsTimeout));
    // The file is there, so false can only come from the limit, well before the stall ends.
    EXPECT_FALSE(hung.get());
}

TEST_F(FileExistsTimeoutTest, ASlowShareThatAnswersWithinTheLimitIsWaitedFor) {
    platform::setMetadataStallForTesting(path("hung"), 50ms);
    EXPECT_TRUE(fileExistsTimeout(path("hung/a.wav"), 30s));
}

}  // namespace
}  // namespace vakor::recordings
