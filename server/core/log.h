// The run's log: <exeDir>/Log/VakorWebServer/VakorWebServer.log, one line per event,
// "[YYYY-MM-DD HH:MM:SS] | LEVEL | message", synced to disk after every line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vakor {

enum class LogLevel { Debug, Info, Warn, Error };

// Works out exeDir and scriptDir from argument zero and creates a fresh log file. A log that
// cannot be created costs one line on the standard error stream; logWrite then does nothing.
void initLog(const char* argv0);

const std::string& exeDir();
const std::string& scriptDir();
std::string logFilePath();

// Writes one line. Safe from any thread at any time, also before initLog.
void logLine(LogLevel level, std::string_view message);

// printf-style: logWrite(LogLevel::Info, "LOGIN_OK | User: %s | IP: %s", nick.c_str(), ip.c_str())
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void logWrite(LogLevel level, const char* format, ...);

}  // namespace vakor
