#include "recordings/platform_paths.h"

#include <gtest/gtest.h>

namespace vakor::recordings::platform {
namespace {

TEST(MapToLocal, PutsSharesAndDrivesUnderTheShareRoot) {
    struct Case {
        std::string windowsPath;
        std::optional<std::string> local;
    };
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

}  // namespace
}  // namespace vakor::recordings::platform
