/*
 * Reads the generator's arguments into DemoOptions in one pass from left to right. --https stands
 * alone; every other flag takes the next argument as its value, whatever that looks like. The
 * first bad argument ends the pass with an Error, and a repeated flag overwrites the earlier
 * value.
 */
#include "db/demo/demo_options.h"

#include <string_view>

#include "server/core/integers.h"

namespace vakor::demo {
Result<DemoOptions> parseDemoOptions(int argc, char** argv) {
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--https") {
            options.https = true;
            continue;
        }
        // Comes before the flag is recognised, so an unknown flag in last place is reported as
        // missing its value.
        if (i + 1 >= argc) return Error{"missing value after " + std::string(flag)};
        std::string_view value = argv[++i];
        if (flag == "--out") {
            options.outDir = std::string(value);
        } else if (flag == "--calls") {
            auto calls = parseDecimalInteger(value);
            if (!calls || *calls < 0 || *calls > kMaxCalls) return Error{"--calls takes 0 to " + std::to_string(kMaxCalls)};
            options.calls = *calls;
        } else if (flag == "--seed") {
            auto seed = parseDecimalInteger(value);
            if (!seed || *seed < 0) return Error{"--seed takes a non-negative integer"};
            options.seed = static_cast<std::uint64_t>(*seed);
        } else if (flag == "--messages") {
            auto messages = parseDecimalInteger(value);
            if (!messages || *messages < 0 || *messages > kMaxMessages) {
                return Error{"--messages takes 0 to " + std::to_string(kMaxMessages)};
            }
            options.messages = *messages;
        } else if (flag == "--today") {
            options.today = parseIsoDate(value);
            if (!options.today) return Error{"--today takes a date YYYY-MM-DD"};
        } else {
            return Error{"unknown option " + std::string(flag)};
        }
    }
    // Tested after the loop, since --out may stand anywhere; an empty value counts as not given.
    if (options.outDir.empty()) return Error{"--out is required"};
    return options;
}

}  // namespace vakor::demo
