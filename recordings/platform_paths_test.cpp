/*
 * Checks the mapping of Windows paths to local ones, first as pure text under a made-up root, then
 * against a real directory tree with links. The text tests need nothing on disk. The fixture
 * builds a fresh tree for each test, with links that stay on their share and links that leave it,
 * and deletes it afterwards. Expected values use Posix paths.
 */
#include "recordings/platform_paths.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vakor::recordings::platform {
namespace {

TEST(MapToLocal, PutsSharesAndDrivesUnderTheShareRoot) {
    struct Case {
        std::string windowsPath;
        std::optional<std::string> local;
    };
    // Only a whole segment of two dots is refused: a..b and c...WAV are ordinary names. A forward
    // slash separates segments too, so Share/../x is refused like its backslash form. The drive
    // letter keeps its case, so D: and d: lead to different directories.
    const Case cases[] = {
        {"\\\\ARCH\\D$\\Rec\\2024\\a.WAV", "/srv/shares/ARCH/D$/Rec/2024/a.WAV"},
        {"\\\\REC1\\Share\\a.WAV", "/srv/shares/REC1/Share/a.WAV"},
        {"D:\\Rec\\2024\\a.WAV", "/srv/shares/D/Rec/2024/a.WAV"},
        {"d:\\Rec\\a.WAV", "/srv/shares/d/Rec/a.WAV"},
        {"2024\\a.WAV", "2024/a.WAV"},
        {"VakorArchive\\2024\\a.WAV", "VakorArchive/2024/a.WAV"},
        {"a..b\\c...WAV", "a..b/c...WAV"},
        {"\\\\ARCH\\Share\\..\\..\\etc\\passwd", std::nullopt},
        {"D:\\Rec\\..\\x.WAV", std::nullopt},
        {"..\\x.WAV", std::nullopt},
        {"\\\\ARCH\\Share/../x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapToLocal(c.windowsPath, "/srv/shares"), c.local) << c.windowsPath;
    }
}

TEST(MapToLocal, TrailingSlashOfTheRootIsNotDoubled) {
    EXPECT_EQ(mapToLocal("\\\\H\\S\\a", "/srv/shares/"), "/srv/shares/H/S/a");
}

TEST(MapShareToLocal, NamesTheShareEachPathLiesOn) {
    struct Case {
        std::string windowsPath;
        std::optional<std::string> share;
    };
    // A relative path gives an empty string, not nullopt; confinedPath depends on that difference
    // to tell a path without a share from one it must refuse.
    const Case cases[] = {
        {"\\\\ARCH\\D$\\Rec\\a.WAV", "/srv/shares/ARCH/D$"},
        {"\\\\REC1\\Share\\2024\\a.WAV", "/srv/shares/REC1/Share"},
        {"D:\\Rec\\a.WAV", "/srv/shares/D"},
        {"2024\\a.WAV", ""},
        {"\\ARCH\\..\\x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapShareToLocal(c.windowsPath, "/srv/shares"), c.share) << c.windowsPath;
    }
}

// A share tree of the test's own with files and links of every kind a share may hold.
class ConfinedPath : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vakor-confined-XXXXXX";
        // Expected paths are built from this one, while confinedPath returns real paths, so they
        // match only where the temporary directory is not itself reached through a link.
        base_ = ::mkdtemp(pattern);
        root_ = base_ + "/shares";
        namespace fs = std::filesystem;
        fs::create_directories(root_ + "/REC1/Share/2024");
        fs::create_directories(root_ + "/REC2/Other");
        fs::create_directories(base_ + "/mounted");
        std::ofstream(root_ + "/REC1/Share/2024/a.WAV") << "a";
        std::ofstream(root_ + "/REC2/Other/b.WAV") << "b";
        std::ofstream(base_ + "/secret.txt") << "secret";
        std::ofstream(base_ + "/mounted/m.WAV") << "m";
        // Relative link targets are resolved from the link's own directory: this one stays inside
        // Share, while ../../REC2/Other/b.WAV below climbs to the root and enters another share.
        fs::create_symlink("2024/a.WAV", root_ + "/REC1/Share/alias.WAV");
        fs::create_symlink(base_ + "/secret.txt", root_ + "/REC1/Share/secret.WAV");
        fs::create_symlink("../../REC2/Other/b.WAV", root_ + "/REC1/Share/cross.WAV");
        // A link to a directory above the share, so that a path can leave through a folder in its
        // middle and not just through its last name.
        fs::create_symlink(base_, root_ + "/REC1/Share/up");
        fs::create_symlink("/etc", root_ + "/REC1/Share/etc");
        // A share mounted through a link: its files are its own.
        fs::create_directories(root_ + "/NAS");
        // The target lies outside the share root, yet it has to work, because confinement measures
        // from the share's real directory.
        fs::create_symlink(base_ + "/mounted", root_ + "/NAS/Rec");
    }
    // Removes the links themselves and does not follow them, so /etc and other targets outside the
    // tree are left alone.
    void TearDown() override { std::filesystem::remove_all(base_); }

    std::optional<std::string> confined(const std::string& windowsPath) const { return confinedPath(windowsPath, root_); }

    std::string base_;
    std::string root_;
};

TEST_F(ConfinedPath, FollowsLinksOnlyWhileTheyStayOnTheirShare) {
    EXPECT_EQ(confined("\\\\REC1\\Share\\2024\\a.WAV"), root_ + "/REC1/Share/2024/a.WAV");
    // The answer is the link's target, not the name that was asked for.
    EXPECT_EQ(confined("\\\\REC1\\Share\\alias.WAV"), root_ + "/REC1/Share/2024/a.WAV");
    EXPECT_EQ(confined("\\\\NAS\\Rec\\m.WAV"), base_ + "/mounted/m.WAV");
    // Four of these leave the share by a link to a file, to another share or through a directory;
    // the last simply does not exist. The caller gets nullopt for each and cannot tell them apart.
    for (const char* escaping : {"\\\\REC1\\Share\\secret.WAV", "\\\\REC1\\Share\\cross.WAV",
                                 "\\\\REC1\\Share\\up\\secret.txt", "\\\\REC1\\Share\\etc\\passwd",
                                 "\\\\REC1\\Share\\missing.WAV"}) {
        EXPECT_EQ(confined(escaping), std::nullopt) << escaping;
    }
    // A drive share: D:\ is <root>/D.
    std::filesystem::create_directories(root_ + "/D/Rec");
    std::ofstream(root_ + "/D/Rec/d.WAV") << "d";
    // Both ends lie under the share root, but the link crosses from drive D to REC2, so staying
    // under the root is not enough.
    std::filesystem::create_symlink(root_ + "/REC2/Other/b.WAV", root_ + "/D/Rec/cross.WAV");
    EXPECT_EQ(confined("D:\\Rec\\d.WAV"), root_ + "/D/Rec/d.WAV");
    EXPECT_EQ(confined("D:\\Rec\\cross.WAV"), std::nullopt);
}

}  // namespace
}  // namespace vakor::recordings::platform
