// The run's log: <exeDir>/Log/VakorWebServer/VakorWebServer.log (mode 0640), one line per event,
// "[YYYY-MM-DD HH:MM:SS] | LEVEL | message". A line is on disk when its logLine or logWrite
// returns; lines written at the same time go out together under one sync (group commit).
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

// Writes one line and returns once a sync covering it has finished, so the line survives a crash.
// A caller that arrives while a sync runs waits for the next one, which carries every line that
// arrived meanwhile: concurrent writers share one sync, not one each. A write or sync the disk
// refuses loses its lines, and their writers still return. Control characters in the message are
// written visibly (escapeControl), so the line stays one line whatever the message holds. Safe
// from any thread at any time, also before initLog (the line is then dropped).
void logLine(LogLevel level, std::string_view message);

// printf-style, and on disk when it returns as logLine says:
//   logWrite(LogLevel::Info, "LOGIN_OK | User: %s | IP: %s", nick.c_str(), ip.c_str());
// The formats are the code's own; every value filled into them is escaped as logLine says, so
// callers pass request values as they are.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void logWrite(LogLevel level, const char* format, ...);

}  // namespace vakor
