#include "recordings/platform_paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "recordings/path_building.h"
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
        if (!s.prefix.empty() && startsWith(windowsPath, s.prefix)) wait = s.duration;
    }
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

// Splits at backslashes and slashes; false when a segment is "..".
bool hasParentSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string withSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string joinRoot(std::string_view root, std::string_view rest) {
    std::string out(root);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    out += '/';
    out += rest;
    return out;
}

std::string systemMessage(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace

const std::string& shareRoot() {
    static const std::string root = [] {
        const char* configured = std::getenv(kShareRootEnv);
        if (configured != nullptr && *configured != '\0') return std::string(configured);
        return (std::filesystem::path(exeDir()) / kDefaultShareRootDir).string();
    }();
    return root;
}

std::optional<std::string> mapToLocal(std::string_view windowsPath, std::string_view root) {
    if (windowsPath.empty() || hasParentSegment(windowsPath)) return std::nullopt;
    if (isUncPath(windowsPath)) return joinRoot(root, withSlashes(windowsPath.substr(2)));
    if (startsWithDriveLetter(windowsPath)) {
        return joinRoot(root, std::string(1, windowsPath[0]) + "/" + withSlashes(windowsPath.substr(3)));
    }
    return withSlashes(windowsPath);
}

std::optional<std::string> localPath(std::string_view windowsPath) {
#ifdef _WIN32
    if (windowsPath.empty()) return std::nullopt;
    return std::string(windowsPath);
#else
    return mapToLocal(windowsPath, shareRoot());
#endif
}

namespace {

// The share part of a Windows path as it is written: "\\HOST\SHARE" or "D:"; empty for a path
// on no share.
std::string_view shareOf(std::string_view windowsPath) {
    if (isUncPath(windowsPath)) {
        auto host = windowsPath.find_first_of("\\/", 2);
        auto share = host == std::string_view::npos ? host : windowsPath.find_first_of("\\/", host + 1);
        return windowsPath.substr(0, share);
    }
    if (startsWithDriveLetter(windowsPath)) return windowsPath.substr(0, 2);
    return {};
}

// The real path of `local` when it exists and lies within the real directory `share`.
std::optional<std::string> realPathWithin(const std::string& local, const std::string& share) {
    std::error_code ec;
    auto real = std::filesystem::canonical(local, ec);
    if (ec) return std::nullopt;
    auto realShare = std::filesystem::canonical(share, ec);
    if (ec) return std::nullopt;
    // Within the share when the way from the share's real directory never climbs out of it.
    auto inside = real.lexically_relative(realShare);
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    return real.string();
}

}  // namespace

std::optional<std::string> mapShareToLocal(std::string_view windowsPath, std::string_view root) {
    if (!mapToLocal(windowsPath, root)) return std::nullopt;
    std::string_view share = shareOf(windowsPath);
    if (share.empty()) return std::string();
    if (isUncPath(windowsPath)) return joinRoot(root, withSlashes(share.substr(2)));
    return joinRoot(root, std::string(1, windowsPath[0]));
}

std::optional<std::string> confinedPath(std::string_view windowsPath, std::string_view root) {
    auto local = mapToLocal(windowsPath, root);
    auto share = mapShareToLocal(windowsPath, root);
    if (!local || !share) return std::nullopt;
    // A path on no share (relative, or rooted without a drive) names no share to stay in; it is
    // used as it is.
    if (share->empty()) return local;
    return realPathWithin(*local, *share);
}

std::optional<std::string> confinedLocalPath(std::string_view windowsPath) {
#ifdef _WIN32
    if (windowsPath.empty()) return std::nullopt;
    std::string share(shareOf(windowsPath));
    if (share.empty()) return std::string(windowsPath);
    if (startsWithDriveLetter(windowsPath)) share += "\\";
    return realPathWithin(std::string(windowsPath), share);
#else
    return confinedPath(windowsPath, shareRoot());
#endif
}

bool pathExists(const std::string& windowsPath) {
    stallIfInjected(windowsPath);
    auto local = confinedLocalPath(windowsPath);
    if (!local) return false;
    std::error_code ec;
    auto status = std::filesystem::status(*local, ec);
    return !ec && std::filesystem::exists(status);
}

Result<std::uint64_t> readableFileSize(const std::string& local) {
    std::error_code ec;
    auto status = std::filesystem::status(local, ec);
    if (ec) return Error{"stat " + local + ": " + ec.message()};
    if (!std::filesystem::is_regular_file(status)) return Error{"open " + local + ": not a regular file"};
    std::ifstream file(local, std::ios::binary);
    if (!file.is_open()) return Error{"open " + local + ": " + systemMessage(errno)};
    auto size = std::filesystem::file_size(local, ec);
    if (ec) return Error{"stat " + local + ": " + ec.message()};
    return static_cast<std::uint64_t>(size);
}

void setMetadataStallForTesting(std::string prefix, std::chrono::milliseconds duration) {
    std::lock_guard lock(stallMutex());
    stall() = Stall{std::move(prefix), duration};
}

}  // namespace vakor::recordings::platform
