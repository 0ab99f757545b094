#include "server/core/log.h"
#include "server/core/log_disk.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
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

// The log file and its group commit. A writer appends its line to `pending` and waits until
// `syncedLines` reaches its line's number. Whoever finds no sync running takes everything
// pending, writes and syncs it with the lock released, then wakes the others; lines that
// arrived meanwhile go out together in the next round. So concurrent writers share one sync,
// and the lock is held only while a line is appended or a round starts or ends.
struct LogSink {
    std::mutex mutex;
    std::condition_variable roundEnded;
    std::FILE* file = nullptr;  // owned for the life of the process; the system closes it at exit
    std::string pending;
    std::uint64_t appendedLines = 0;
    std::uint64_t syncedLines = 0;
    std::uint64_t bytesOnDisk = 0;
    bool roundRunning = false;
};

// Never destroyed: threads may still log while the process exits.
LogSink& sink() {
    static LogSink* instance = new LogSink;
    return *instance;
}

// Writes the bytes whole and hands them to the system; false when the file refuses them (a full
// disk, say).
bool writeAll(std::FILE* file, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// Appends the line "[time] | LEVEL | message" and returns once a finished sync covers it. The
// time is read under the lock, so the times in the file never run backwards.
void appendAndSync(LogLevel level, std::string_view shown) {
    LogSink& log = sink();
    std::unique_lock lock(log.mutex);
    if (log.file == nullptr) return;
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict for chained operator+.
    log.pending.append("[").append(localTime("%Y-%m-%d %H:%M:%S")).append("] | ").append(levelName(level)).append(" | ");
    log.pending.append(shown);
    log.pending.push_back('\n');
    const std::uint64_t mine = ++log.appendedLines;
    while (log.syncedLines < mine) {
        if (log.roundRunning) {
            log.roundEnded.wait(lock);
            continue;
        }
        log.roundRunning = true;
        std::string batch;
        batch.swap(log.pending);
        const std::uint64_t covers = log.appendedLines;
        std::FILE* const file = log.file;
        lock.unlock();
        // A failed write or sync loses these lines only; their writers go on.
        bool kept = writeAll(file, batch) && platform::syncFile(file);
        lock.lock();
        if (kept) log.bytesOnDisk += batch.size();
        log.syncedLines = covers;
        log.roundRunning = false;
        log.roundEnded.notify_all();
    }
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
        LogSink& log = sink();
        std::lock_guard lock(log.mutex);
        log.file = file;
        log.bytesOnDisk = 0;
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
    // On disk before the call returns, so the log survives a crash.
    appendAndSync(level, shown);
}

std::uint64_t logBytesOnDisk() {
    LogSink& log = sink();
    std::lock_guard lock(log.mutex);
    return log.bytesOnDisk;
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
