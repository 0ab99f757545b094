// Running as a Windows service under the Service Control Manager. The service runs this program
// with -service; it works in the program's own folder, so Config/ and Log/ beside it are used,
// and a service stop ends it as gracefully as Ctrl+C in a console. Elsewhere these calls fail
// with a message saying so (a Linux site runs the server under its own service manager).
#pragma once

#include <functional>

#include "server/core/result.h"

namespace vakor::platform {

inline constexpr const char* kServiceName = "VakorWebServer";

// Registers the running program as an automatic service started with -service and the given
// extra arguments (e.g. "-port 8080").
Status installService(const std::string& extraArguments);
// Stops the service if it runs and removes it.
Status removeService();
// Hands the process to the Service Control Manager and runs `serve` as the service's work; its
// result is the service's exit code. Returns when the service has stopped.
Result<int> runAsService(std::function<int()> serve);

}  // namespace vakor::platform
