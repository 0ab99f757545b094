/*
 * Turns the program's arguments into a CommandLine and builds the usage text. parseCommandLine
 * goes from left to right, splits each argument with optionName, and returns at the first help
 * request or the first one it refuses; what is not given keeps its default. It only reports the
 * result, leaving printing and exiting to the caller.
 */
#include "server/command_line.h"

#include <cstring>
#include <limits>

#include "server/core/integers.h"

namespace vakor {
namespace {

// Accepts "-port 8081", "-port=8081", "--port 8081" and "--port=8081".
bool optionName(const char* arg, std::string& name, std::string& inlineValue, bool& hasInline) {
    if (arg[0] != '-') return false;
    // A lone "-" or "--" gives an empty name, which the parser refuses as undefined.
    std::string text = arg + (arg[1] == '-' ? 2 : 1);
    auto eq = text.find('=');
    hasInline = eq != std::string::npos;
    // Without "=", `eq` is npos and the whole text is the name. Only the first "=" splits.
    name = text.substr(0, eq);
    inlineValue = hasInline ? text.substr(eq + 1) : std::string();
    return true;
}

}  // namespace

std::string optionSummary(const char* program) {
    // argv[0] may be null when argc is 0, hence the fallback name.
    return std::string("Usage of ") + (program ? program : "VakorWebServer") +
           ":\n  -check-sql\n    \tCompile every statement on the configured database, report the refused ones, and exit\n"
           "  -install-service\n    \tWindows: register the server as a service started with the other options given, and exit\n"
           "  -port int\n    \tPort to listen on (default 5000)\n"
           "  -remove-service\n    \tWindows: stop and remove the service, and exit\n"
           "  -service\n    \tWindows: run under the Service Control Manager (the installed service's own option)\n";
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        std::string name, value;
        bool hasInline = false;
        if (!optionName(argv[i], name, value, hasInline)) {
            result.outcome = CommandLine::Outcome::Invalid;
            result.problem = std::string("unexpected argument ") + argv[i];
            return result;
        }
        if (name == "h" || name == "help") {
            result.outcome = CommandLine::Outcome::Help;
            return result;
        }
        // A flag given with "=value" falls through to the undefined-flag error below.
        if (name == "check-sql" && !hasInline) {
            result.checkSql = true;
            continue;
        }
        if (!hasInline && (name == "install-service" || name == "remove-service" || name == "service")) {
            // A later service option replaces an earlier one, and parsing goes on so that -port
            // may follow.
            result.service = name == "install-service" ? CommandLine::Service::Install
                             : name == "remove-service" ? CommandLine::Service::Remove
                                                        : CommandLine::Service::Run;
            continue;
        }
        if (name != "port") {
            result.outcome = CommandLine::Outcome::Invalid;
            result.problem = "flag provided but not defined: -" + name;
            return result;
        }
        if (!hasInline) {
            if (i + 1 >= argc) {
                result.outcome = CommandLine::Outcome::Invalid;
                result.problem = "flag needs an argument: -port";
                return result;
            }
            // Takes the next argument whatever it looks like: in "-port -h" the "-h" is the value,
            // not a help request.
            value = argv[++i];
        }
        auto port = parseDecimalInteger(value);
        // The range is checked before the cast, which would turn 70000 into 4464. Port 0 is
        // accepted.
        if (!port || *port < 0 || *port > std::numeric_limits<std::uint16_t>::max()) {
            result.outcome = CommandLine::Outcome::Invalid;
            result.problem = "invalid value \"" + value + "\" for flag -port: parse error";
            return result;
        }
        result.port = static_cast<std::uint16_t>(*port);
    }
    return result;
}

}  // namespace vakor
