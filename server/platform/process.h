// The process's own affairs whose calls differ between POSIX and Windows: its id, its
// environment, the local time, the separators of a program path, and a stop asked for from
// outside (console close or Ctrl+C, a service stop) on Windows.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::platform {

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

int processId();

// Sets an environment variable of this process (and of the libraries it loaded).
Status setEnvironment(const std::string& name, const std::string& value);

// The local time of `instant`; all zero when the system cannot tell.
std::tm localTime(std::time_t instant);
// The UTC time of `instant`; all zero when the system cannot tell.
std::tm utcTime(std::time_t instant);
// The instant of a UTC time (timegm; _mkgmtime on Windows); -1 when it has none.
std::time_t fromUtcTime(std::tm parts);

// Lets the calling thread yield the processors to the others: background work that no request
// waits for (nice 5 on Linux, below normal on Windows). Best effort: a refusal changes nothing.
void lowerThisThreadsPriority();

// Calls `stop` once when the system asks this process to end: on Windows a console control event
// (Ctrl+C, Ctrl+Break, the console closing, log-off, shut-down) or the service being stopped.
// On POSIX SIGINT and SIGTERM are the HTTP server's own. An empty function stops listening.
void onStopRequest(std::function<void()> stop);

}  // namespace vakor::platform
