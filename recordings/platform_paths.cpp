/*
 * Turns a recording's Windows path into a local one and answers whether it exists and how large
 * the file is. The text mapping is left to the shared path functions; on top of it, confinement
 * resolves links on disk and refuses a result outside the share. An existence check goes through
 * the optional stall, then confinement, then the metadata call. The size check takes a local path
 * that is already mapped and does no confinement itself.
 */
#include "recordings/platform_paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "recordings/path_building.h"
#include "server/platform/share_paths.h"
#include "server/core/log.h"
#include "server/core/strings.h"

namespace vakor::recordings::platform {
namespace {

struct Stall {
    std::string prefix;
    std::chrono::milliseconds duration{0};
};

std::mutex& stallMutex() {
    static std::mutex mutex;
    return mutex;
}

// The environment is read once, at the first call. The value can be replaced later, so the
// reference may be used only while stallMutex is held.
Stall& stall() {
    static Stall value = [] {
        const char* prefix = std::getenv(kFaultStallPrefixEnv);
        return Stall{prefix == nullptr ? std::string() : std::string(prefix), kFaultStallDuration};
    }();
    return value;
}

void stallIfInjected(const std::string& windowsPath) {
    std::chrono::milliseconds wait{0};
    {
        std::lock_guard lock(stallMutex());
        const Stall& s = stall();
        // An empty prefix has to be excluded explicitly, because every path starts with it.
        if (!s.prefix.empty() && startsWith(windowsPath, s.prefix)) wait = s.duration;
    }
    // Sleeps after the lock is released, so one stalled call does not hold up other checks or a
    // change of the setting.
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

std::string systemMessage(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace

const std::string& shareRoot() {
    static const std::string root = [] {
        const char* configured = std::getenv(kShareRootEnv);
        // A variable that is set but empty counts as not set.
        if (configured != nullptr && *configured != '\0') return std::string(configured);
        return (std::filesystem::path(exeDir()) / kDefaultShareRootDir).string();
    }();
    return root;
}

std::optional<std::string> mapToLocal(std::string_view windowsPath, std::string_view root) {
    // Always the Posix rules, whatever system this runs on; localPath uses the rules of the
    // running system instead.
    return vakor::platform::openedPath(windowsPath, vakor::platform::PathRules::Posix, root);
}

std::optional<std::string> localPath(std::string_view windowsPath) {
    return vakor::platform::openedPath(windowsPath, vakor::platform::kThisSystem, shareRoot());
}

namespace {

// The real path of `local` when it exists and lies within the real directory `share`.
std::optional<std::string> realPathWithin(const std::string& local, const std::string& share) {
    std::error_code ec;
    // Fails when the path does not exist, so a missing file and an escaping link give the caller
    // the same nullopt.
    auto real = std::filesystem::canonical(local, ec);
    if (ec) return std::nullopt;
    auto realShare = std::filesystem::canonical(share, ec);
    if (ec) return std::nullopt;
    // Within the share when the way from the share's real directory never climbs out of it.
    auto inside = real.lexically_relative(realShare);
    // Compares whole path components, not text: seen from /s/REC1/Share, /s/REC1/Share2/a.WAV is
    // ../Share2/a.WAV and is refused, though the strings share a prefix. The share directory
    // itself gives "." and passes. An empty result means no relative way exists, such as between
    // two Windows drives.
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    return real.string();
}

}  // namespace

std::optional<std::string> mapShareToLocal(std::string_view windowsPath, std::string_view root) {
    return vakor::platform::openedShare(windowsPath, vakor::platform::PathRules::Posix, root);
}

namespace {

// Maps the path and its share with the same rules and root, so the two can be compared. An empty
// share is different from nullopt: it means there is nothing to confine to, and the path is
// returned without touching the disk.
std::optional<std::string> confinedUnder(std::string_view windowsPath, vakor::platform::PathRules rules,
                                         std::string_view root) {
    auto local = vakor::platform::openedPath(windowsPath, rules, root);
    auto share = vakor::platform::openedShare(windowsPath, rules, root);
    if (!local || !share) return std::nullopt;
    // A path on no share (relative, or rooted without a drive) names no share to stay in; it is
    // used as it is.
    if (share->empty()) return local;
    return realPathWithin(*local, *share);
}

}  // namespace

std::optional<std::string> confinedPath(std::string_view windowsPath, std::string_view root) {
    return confinedUnder(windowsPath, vakor::platform::PathRules::Posix, root);
}

std::optional<std::string> confinedLocalPath(std::string_view windowsPath) {
    return confinedUnder(windowsPath, vakor::platform::kThisSystem, shareRoot());
}

bool pathExists(const std::string& windowsPath) {
    // Matches the Windows spelling, before any mapping, and stalls even a path that is then
    // refused.
    stallIfInjected(windowsPath);
    auto local = confinedLocalPath(windowsPath);
    if (!local) return false;
    std::error_code ec;
    // Still needed after confinement: a path on no share comes back without having been checked
    // for existence.
    auto status = std::filesystem::status(*local, ec);
    return !ec && std::filesystem::exists(status);
}

Result<std::uint64_t> readableFileSize(const std::string& local) {
    std::error_code ec;
    auto status = std::filesystem::status(local, ec);
    if (ec) return Error{"stat " + local + ": " + ec.message()};
    // Tested before opening, because on some systems a directory can be opened as a stream.
    if (!std::filesystem::is_regular_file(status)) return Error{"open " + local + ": not a regular file"};
    std::ifstream file(local, std::ios::binary);
    if (!file.is_open()) return Error{"open " + local + ": " + systemMessage(errno)};
    auto size = std::filesystem::file_size(local, ec);
    if (ec) return Error{"stat " + local + ": " + ec.message()};
    return static_cast<std::uint64_t>(size);
}

void setMetadataStallForTesting(std::string prefix, std::chrono::milliseconds duration) {
    std::lock_guard lock(stallMutex());
    // The call to stall() reads the environment first if nothing has yet, so the assignment is
    // what lasts.
    stall() = Stall{std::move(prefix), duration};
}

}  // namespace vakor::recordings::platform
