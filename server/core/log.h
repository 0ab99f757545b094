// The run's log: <exeDir>/Log/VakorWebServer/VakorWebServer.log (mode 0640), one line per event,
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

// Writes one line. Control characters in the message are written visibly (escapeControl), so
// the line stays one line whatever the message holds. Safe from any thread at any time, also
// before initLog.
void logLine(LogLevel level, std::string_view message);

// printf-style: logWrite(LogLevel::Info, "LOGIN_OK | User: %s | IP: %s", nick.c_str(), ip.c_str()).
// The formats are the code's own; every value filled into them is escaped as logLine says, so
// callers pass request values as they are.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void logWrite(LogLevel level, const char* format, ...);

}  // namespace vakor
