/*
 * Installs, removes and runs the service through the Service Control Manager. runAsService stores
 * the work in a global and gives its thread to the dispatcher, which starts serviceMain on another
 * thread; that one registers the control handler, changes folder, reports running and then stays
 * in the work until it returns. A stop arrives in the control handler, which goes through
 * deliverStopRequest, so the work must have registered a function with onStopRequest to hear of
 * it. The exit code travels back through a second global.
 */
#include "server/platform/service.h"

#include <windows.h>

#include <filesystem>
#include <thread>

#include "server/platform/stop_request.h"
#include "server/platform/windows_text.h"

namespace vakor::platform {
namespace {

using windows::lastErrorText;
using windows::widen;

// A service control handle, closed on every path.
struct ServiceHandle {
    SC_HANDLE handle = nullptr;
    ~ServiceHandle() {
        if (handle != nullptr) ::CloseServiceHandle(handle);
    }
};

// The running service's state, reported to the Service Control Manager.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
// Set before the dispatcher starts serviceMain, which is why it is read there without a lock.
std::function<int()> g_serve;
int g_exitCode = 0;

void report(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // The work's own code goes in the service-specific field, which is read only when this one
    // says ERROR_SERVICE_SPECIFIC_ERROR: an exit code of 3 is reported as that error plus 3, and 0
    // as NO_ERROR.
    status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    status.dwWaitHint = waitHint;
    ::SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI control(DWORD code, DWORD, void*, void*) {
    if (code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_SHUTDOWN) {
        // The requests in flight get the server's grace period.
        report(SERVICE_STOP_PENDING, 0, 10000);
        deliverStopRequest();
        return NO_ERROR;
    }
    return code == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles from
        // 260 to 520, 1040 and so on until the length is smaller.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    g_statusHandle = ::RegisterServiceCtrlHandlerExW(widen(kServiceName).c_str(), control, nullptr);
    if (g_statusHandle == nullptr) return;
    // Services start in the system folder; the program's own folder holds Config/ and Log/.
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::path(programPath()).parent_path(), ignored);
    report(SERVICE_RUNNING);
    g_exitCode = g_serve();
    report(SERVICE_STOPPED, static_cast<DWORD>(g_exitCode));
}

}  // namespace

Status installService(const std::string& extraArguments) {
    ServiceHandle manager{::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE)};
    if (manager.handle == nullptr) return Error{"open service manager: " + lastErrorText()};
    // The quotes keep a program path with spaces in one piece when the command line is split.
    std::wstring command = L"\"" + programPath() + L"\" -service";
    if (!extraArguments.empty()) command += L" " + widen(extraArguments);
    std::wstring name = widen(kServiceName);
    ServiceHandle service{::CreateServiceW(manager.handle, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                           command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr)};
    if (service.handle == nullptr) return Error{"create service " + std::string(kServiceName) + ": " + lastErrorText()};
    return {};
}

Status removeService() {
    ServiceHandle manager{::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    if (manager.handle == nullptr) return Error{"open service manager: " + lastErrorText()};
    ServiceHandle service{::OpenServiceW(manager.handle, widen(kServiceName).c_str(),
                                         SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE)};
    if (service.handle == nullptr) return Error{"open service " + std::string(kServiceName) + ": " + lastErrorText()};
    SERVICE_STATUS status{};
    // Fails when the service is not running, and the removal then follows without a wait.
    if (::ControlService(service.handle, SERVICE_CONTROL_STOP, &status)) {
        // Waits for the stop (the grace period and a little more) before the removal.
        for (int i = 0; i < 30 && status.dwCurrentState != SERVICE_STOPPED; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!::QueryServiceStatus(service.handle, &status)) break;
        }
    }
    if (!::DeleteService(service.handle)) return Error{"remove service " + std::string(kServiceName) + ": " + lastErrorText()};
    return {};
}

Result<int> runAsService(std::function<int()> serve) {
    g_serve = std::move(serve);
    std::wstring name = widen(kServiceName);
    // The table points into `name`, which therefore has to live until the dispatcher returns; the
    // null row marks the table's end.
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), serviceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped. It fails when the process was not started by the
    // Service Control Manager, for example from a console.
    if (!::StartServiceCtrlDispatcherW(table)) return Error{"service dispatcher: " + lastErrorText()};
    return g_exitCode;
}

}  // namespace vakor::platform
