/*
 * Answers each service call with the same fixed error and ignores the arguments, so `serve` is not
 * run and nothing is registered.
 */
#include "server/platform/service.h"

namespace vakor::platform {
namespace {

const char* kNoServiceManager = "Windows services exist on Windows only; run the server under the system's service manager";

}  // namespace

Status installService(const std::string&) { return Error{kNoServiceManager}; }

Status removeService() { return Error{kNoServiceManager}; }

Result<int> runAsService(std::function<int()>) { return Error{kNoServiceManager}; }

}  // namespace vakor::platform
