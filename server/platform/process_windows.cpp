/*
 * Gives the process calls their Windows form and holds one stop function behind a mutex.
 * onStopRequest stores it and switches the console handler on or off; deliverStopRequest takes it
 * out and runs it, whether the request came from that handler or from the service control handler.
 */
#include "server/platform/process.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>

#include "server/platform/stop_request.h"

namespace vakor::platform {
namespace {

std::mutex g_stopMutex;
std::function<void()> g_stop;

BOOL WINAPI consoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            deliverStopRequest();
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void deliverStopRequest() {
    std::function<void()> stop;
    {
        std::lock_guard lock(g_stopMutex);
        stop = std::move(g_stop);
        // A moved-from std::function may still hold a target, so this assignment is what makes a
        // second event find nothing to call.
        g_stop = nullptr;  // once
    }
    // Runs with the mutex released, so a stop function may call onStopRequest without deadlocking.
    if (stop) stop();
}

int processId() { return static_cast<int>(::GetCurrentProcessId()); }

Status setEnvironment(const std::string& name, const std::string& value) {
    if (::_putenv_s(name.c_str(), value.c_str()) != 0) return Error{"set " + name + ": cannot set"};
    return {};
}

std::tm localTime(std::time_t instant) {
    std::tm parts{};
    ::localtime_s(&parts, &instant);
    return parts;
}

std::tm utcTime(std::time_t instant) {
    std::tm parts{};
    ::gmtime_s(&parts, &instant);
    return parts;
}

std::time_t fromUtcTime(std::tm parts) { return ::_mkgmtime(&parts); }

void lowerThisThreadsPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void onStopRequest(std::function<void()> stop) {
    // Read before the move below, which leaves `stop` in an unspecified state.
    bool listen = static_cast<bool>(stop);
    {
        std::lock_guard lock(g_stopMutex);
        g_stop = std::move(stop);
    }
    ::SetConsoleCtrlHandler(consoleEvent, listen ? TRUE : FALSE);
}

}  // namespace vakor::platform
