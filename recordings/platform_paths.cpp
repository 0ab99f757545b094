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

bool pathExists(const std::string& windowsPath) {
    stallIfInjected(windowsPath);
    auto local = localPath(windowsPath);
    if (!local) return false;
    std::error_code ec;
    auto status = std::filesystem::status(*local, ec);
    return !ec && std::filesystem::exists(status);
}

Result<std::uint64_t> readableFileSize(const std::string& local) {
    std::ifstream file(local, std::ios::binary);
    if (!file.is_open()) return Error{"open " + local + ": " + systemMessage(errno)};
    std::error_code ec;
    auto size = std::filesystem::file_size(local, ec);
    if (ec) return Error{"stat " + local + ": " + ec.message()};
    return static_cast<std::uint64_t>(size);
}

void setMetadataStallForTesting(std::string prefix, std::chrono::milliseconds duration) {
    std::lock_guard lock(stallMutex());
    stall() = Stall{std::move(prefix), duration};
}

}  // namespace vakor::recordings::platform
