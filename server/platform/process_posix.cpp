#include "server/platform/process.h"

#include <sys/resource.h>
#include <sys/syscall.h>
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

std::tm utcTime(std::time_t instant) {
    std::tm parts{};
    gmtime_r(&instant, &parts);
    return parts;
}

std::time_t fromUtcTime(std::tm parts) { return ::timegm(&parts); }

void lowerThisThreadsPriority() {
    // On Linux a thread's nice value is its own: the thread id names it.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

// SIGINT and SIGTERM reach the HTTP server's own signal set; nothing else asks a POSIX process
// to stop.
void onStopRequest(std::function<void()>) {}

}  // namespace vakor::platform
