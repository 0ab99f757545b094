#include "server/core/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "server/core/strings.h"
#include "server/platform/files.h"
#include "server/platform/process.h"

namespace vakor {
namespace {

constexpr const char* kLogSubdir = "Log/VakorWebServer";
constexpr const char* kLogFileName = "VakorWebServer.log";

std::string g_exeDir;
std::string g_scriptDir;
std::mutex g_logMutex;
FILE* g_logFile = nullptr;  // owned for the life of the process; the system closes it at exit

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}

std::string localTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm parts = platform::localTime(now);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string workingDirectory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

// The directory part of argument zero, made absolute against the working directory so that a
// program started by a bare name finds Config/ and Log/ where it was started.
std::string directoryOf(const std::string& argv0, const std::string& cwd) {
    auto slash = argv0.find_last_of(platform::kPathSeparators);
    std::string dir = slash == std::string::npos ? "." : argv0.substr(0, slash == 0 ? 1 : slash);
    std::filesystem::path path(dir);
    if (path.is_relative()) path = std::filesystem::path(cwd) / path;
    return path.lexically_normal().string();
}

}  // namespace

void initLog(const char* argv0) {
    g_scriptDir = workingDirectory();
    g_exeDir = g_scriptDir;
    if (argv0 != nullptr && argv0[0] != '\0') g_exeDir = directoryOf(argv0, g_scriptDir);
    while (g_exeDir.size() > 1 && g_exeDir.back() == '/') g_exeDir.pop_back();

    std::error_code ignored;
    std::filesystem::path dir = std::filesystem::path(g_exeDir) / kLogSubdir;
    std::filesystem::create_directories(dir, ignored);
    std::string path = (dir / kLogFileName).string();
    auto created = platform::createLogFile(path);
    if (!created) {
        std::fprintf(stderr, "Log file create failed: %s\n", created.error().message.c_str());
        return;
    }
    FILE* file = *created;
    {
        std::lock_guard lock(g_logMutex);
        g_logFile = file;
    }
    std::fprintf(stderr, "%s [%s] | INIT | Log file created at %s\n", localTime("%Y/%m/%d %H:%M:%S").c_str(),
                 localTime("%Y-%m-%d %H:%M:%S").c_str(), path.c_str());
}

const std::string& exeDir() { return g_exeDir; }
const std::string& scriptDir() { return g_scriptDir; }

std::string logFilePath() {
    return (std::filesystem::path(g_exeDir) / kLogSubdir / kLogFileName).string();
}

void logLine(LogLevel level, std::string_view message) {
    // Every value in a message is written visibly here, in the one place all lines pass: a line
    // break, carriage return or terminal escape from a request or a database error can neither
    // start a line of its own nor hide what is written.
    std::string shown = escapeControl(message);
    std::lock_guard lock(g_logMutex);
    if (g_logFile == nullptr) return;
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict for chained operator+.
    std::string line;
    line.reserve(shown.size() + 40);
    line.append("[").append(localTime("%Y-%m-%d %H:%M:%S")).append("] | ").append(levelName(level)).append(" | ");
    line.append(shown);
    line.push_back('\n');
    // Write and sync every line so the log survives a crash; failures lose the line only.
    std::fwrite(line.data(), 1, line.size(), g_logFile);
    std::fflush(g_logFile);
    platform::syncFile(g_logFile);
}

void logWrite(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (size > 0) {
        message.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    logLine(level, message);
}

}  // namespace vakor
