#include "server/platform/share_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vakor::platform {
namespace {

constexpr const char* kRoot = "/srv/shares";

// A stored path and the path opened for it on each system (nullopt: opened nowhere).
struct Opened {
    const char* stored;
    std::optional<std::string> windows;
    std::optional<std::string> posix;
};

TEST(SharePathsTest, OpensStoredPathsByEachSystemsRules) {
    const Opened cases[] = {
        {"\\\\REC1\\Share\\2024\\01\\a.WAV", "\\\\REC1\\Share\\2024\\01\\a.WAV", "/srv/shares/REC1/Share/2024/01/a.WAV"},
        {"\\\\10.0.0.5\\D$\\Rec\\b.mp3", "\\\\10.0.0.5\\D$\\Rec\\b.mp3", "/srv/shares/10.0.0.5/D$/Rec/b.mp3"},
        {"D:\\Rec\\c.WAV", "D:\\Rec\\c.WAV", "/srv/shares/D/Rec/c.WAV"},
        {"d:\\Rec\\c.WAV", "d:\\Rec\\c.WAV", "/srv/shares/d/Rec/c.WAV"},
        {"Rec\\d.WAV", "Rec\\d.WAV", "Rec/d.WAV"},
        {"\\Rec\\e.WAV", "\\Rec\\e.WAV", "/Rec/e.WAV"},
        // "D:" without a backslash is relative to the drive's current folder: no drive mapping.
        {"D:Rec\\f.WAV", "D:Rec\\f.WAV", "D:Rec/f.WAV"},
        // Climbing out of a share is refused on both systems, whichever separator is used.
        {"\\\\REC1\\Share\\..\\Other\\g.WAV", std::nullopt, std::nullopt},
        {"D:\\Rec\\..\\..\\h.WAV", std::nullopt, std::nullopt},
        {"D:/Rec/../h.WAV", std::nullopt, std::nullopt},
        {"..\\i.WAV", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // ".." inside a name is no parent segment.
        {"\\\\REC1\\Share\\a..b.WAV", "\\\\REC1\\Share\\a..b.WAV", "/srv/shares/REC1/Share/a..b.WAV"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openedPath(c.stored, PathRules::Windows, kRoot), c.windows) << c.stored;
        EXPECT_EQ(openedPath(c.stored, PathRules::Posix, kRoot), c.posix) << c.stored;
    }
}

TEST(SharePathsTest, FindsTheShareAPathStaysWithinOnEachSystem) {
    const Opened cases[] = {
        {"\\\\REC1\\Share\\2024\\a.WAV", "\\\\REC1\\Share", "/srv/shares/REC1/Share"},
        {"\\\\REC1\\Share", "\\\\REC1\\Share", "/srv/shares/REC1/Share"},
        {"D:\\Rec\\c.WAV", "D:\\", "/srv/shares/D"},
        {"Rec\\d.WAV", "", ""},
        {"\\\\REC1\\Share\\..\\x", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openedShare(c.stored, PathRules::Windows, kRoot), c.windows) << c.stored;
        EXPECT_EQ(openedShare(c.stored, PathRules::Posix, kRoot), c.posix) << c.stored;
    }
}

TEST(SharePathsTest, TrailingSlashesOfTheShareRootAreNotDoubled) {
    EXPECT_EQ(openedPath("\\\\H\\S\\a", PathRules::Posix, "/srv/shares//"), "/srv/shares/H/S/a");
    EXPECT_EQ(openedPath("\\\\H\\S\\a", PathRules::Windows, "/srv/shares//"), "\\\\H\\S\\a");
}

TEST(SharePathsTest, ThisSystemUsesItsOwnRules) {
#ifdef _WIN32
    EXPECT_EQ(kThisSystem, PathRules::Windows);
#else
    EXPECT_EQ(kThisSystem, PathRules::Posix);
#endif
}

}  // namespace
}  // namespace vakor::platform
