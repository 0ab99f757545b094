// The command line: -port (default 5000), -check-sql (the site self-check, then exit), -h for the
// summary, and on Windows -install-service / -remove-service (then exit) and -service (run
// under the Service Control Manager, as the installed service does).
#pragma once

#include <cstdint>
#include <string>

namespace vakor {

struct CommandLine {
    enum class Outcome { Run, Help, Invalid } outcome = Outcome::Run;
    std::uint16_t port = 5000;
    bool checkSql = false;
    enum class Service { None, Install, Remove, Run } service = Service::None;
    std::string problem;  // for Invalid
};

CommandLine parseCommandLine(int argc, const char* const* argv);
std::string optionSummary(const char* program);

}  // namespace vakor
