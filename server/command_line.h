// The command line: -port (default 5000), -check-sql (the site self-check, then exit), and -h
// for the summary.
#pragma once

#include <cstdint>
#include <string>

namespace vakor {

struct CommandLine {
    enum class Outcome { Run, Help, Invalid } outcome = Outcome::Run;
    std::uint16_t port = 5000;
    bool checkSql = false;
    std::string problem;  // for Invalid
};

CommandLine parseCommandLine(int argc, const char* const* argv);
std::string optionSummary(const char* program);

}  // namespace vakor
