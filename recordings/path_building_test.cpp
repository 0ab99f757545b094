/*
 * Checks the path text functions with tables of inputs and expected paths, and counts how often
 * the rewrite asks for a setting. The archive settings come from lambdas, so no database or share
 * is involved. The cases concentrate on boundaries: types just outside the table, a directory with
 * and without its closing backslash, and settings that are empty.
 */
#include "recordings/path_building.h"

#include <gtest/gtest.h>

namespace vakor::recordings {
namespace {

TEST(SaveTypeExt, MapsEverySaveTypeAndFallsBackToWav) {
    struct Case {
        std::optional<std::int64_t> saveType;
        std::string extension;
    };
    // 7 is the first value past the table and -1 the last before it, so both edges of the range
    // check are covered along with NULL.
    const Case cases[] = {
        {0, ".BIN"}, {1, ".WAV"}, {2, ".WAV"}, {3, ".WAV"},         {4, ".TIF"},         {5, ".VKR"},
        {6, ".MP3"}, {7, ".WAV"}, {9, ".WAV"}, {-1, ".WAV"}, {std::nullopt, ".WAV"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saveTypeExt(c.saveType), c.extension) << (c.saveType ? std::to_string(*c.saveType) : "NULL");
    }
}

TEST(JoinRecordingPath, AddsOneBackslashOnlyWhenMissing) {
    EXPECT_EQ(joinRecordingPath("D:\\Rec", "2024\\a", ".WAV"), "D:\\Rec\\2024\\a.WAV");
    EXPECT_EQ(joinRecordingPath("D:\\Rec\\", "2024\\a", ".WAV"), "D:\\Rec\\2024\\a.WAV");
    // With no directory the name stays relative, without a leading backslash.
    EXPECT_EQ(joinRecordingPath("", "2024\\a", ".MP3"), "2024\\a.MP3");
}

TEST(RewriteRecordingPath, MovesDrivePathsAndRelativePathsOntoTheArchive) {
    struct Case {
        const char* name;
        std::string path;
        std::string archiveServer;
        std::string archiveBase;
        std::string expected;
    };
    const Case cases[] = {
        {"drive path on the archive server's admin share", "D:\\Rec\\2024\\a.WAV", "ARCH", "",
         "\\\\ARCH\\D$\\Rec\\2024\\a.WAV"},
        {"lower-case drive letter", "d:\\Rec\\2024\\a.WAV", "ARCH", "", "\\\\ARCH\\D$\\Rec\\2024\\a.WAV"},
        {"drive path without an archive server stays local", "D:\\Rec\\2024\\a.WAV", "", "\\\\ARCH\\VakorArchive\\",
         "D:\\Rec\\2024\\a.WAV"},
        {"drive letter without a backslash is relative", "D:Rec\\a.WAV", "ARCH", "\\\\ARCH\\VakorArchive\\",
         "\\\\ARCH\\VakorArchive\\D:Rec\\a.WAV"},
        {"relative path starting with the archive folder", "VakorArchive\\2024\\a.WAV", "ARCH",
         "\\\\ARCH\\VakorArchive\\", "\\\\ARCH\\VakorArchive\\2024\\a.WAV"},
        {"relative path without the archive folder", "2024\\a.WAV", "", "\\\\ARCH\\VakorArchive\\",
         "\\\\ARCH\\VakorArchive\\2024\\a.WAV"},
        {"archive folder prefix compared exactly", "vakorarchive\\2024\\a.WAV", "", "\\\\ARCH\\VakorArchive\\",
         "\\\\ARCH\\VakorArchive\\vakorarchive\\2024\\a.WAV"},
        {"relative path without an archive base stays relative", "VakorArchive\\2024\\a.WAV", "ARCH", "",
         "VakorArchive\\2024\\a.WAV"},
        {"UNC location is never rewritten", "\\\\REC1\\Share\\2024\\a.WAV", "ARCH", "\\\\ARCH\\VakorArchive\\",
         "\\\\REC1\\Share\\2024\\a.WAV"},
    };
    for (const auto& c : cases) {
        // The lambdas refer to the current case, so the lookup is built anew for each one and must
        // not outlive the loop body.
        ArchiveLookup archive{.serverName = [&] { return c.archiveServer; }, .base = [&] { return c.archiveBase; }};
        EXPECT_EQ(rewriteRecordingPath(c.path, archive), c.expected) << c.name;
    }
}

// The counters are never reset between the three calls, so each expectation is a running total:
// the UNC path leaves both at 0, the drive path raises only the server count, and the relative
// path then raises only the base count.
TEST(RewriteRecordingPath, AsksOnlyForTheSettingThePathNeeds) {
    int serverAsked = 0;
    int baseAsked = 0;
    ArchiveLookup archive{.serverName = [&] { ++serverAsked; return std::string("ARCH"); },
                          .base = [&] { ++baseAsked; return std::string("\\\\ARCH\\VakorArchive\\"); }};
    (void)rewriteRecordingPath("\\\\REC1\\Share\\a.WAV", archive);
    EXPECT_EQ(serverAsked + baseAsked, 0);
    (void)rewriteRecordingPath("D:\\a.WAV", archive);
    EXPECT_EQ(serverAsked, 1);
    EXPECT_EQ(baseAsked, 0);
    (void)rewriteRecordingPath("a.WAV", archive);
    EXPECT_EQ(serverAsked, 1);
    EXPECT_EQ(baseAsked, 1);
}

}  // namespace
}  // namespace vakor::recordings
