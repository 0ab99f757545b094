#include "server/platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vakor::platform {

int processId() { return static_cast<int>(::getpid()); }

Status setEnvironment(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) return Error{"set " + name + ": " + std::strerror(errno)};
    return {};
}

std::tm localTime(std::time_t instant) {
    std::tm parts{};
    localtime_r(&instant, &parts);
    return parts;
}

// SIGINT and SIGTERM reach the HTTP server's own signal set; nothing else asks a POSIX process
// to stop.
void onStopRequest(std::function<void()>) {}

}  // namespace vakor::platform
