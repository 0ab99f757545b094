// The command line of vakor-demo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/demo/calendar.h"
#include "server/core/result.h"

namespace vakor::demo {

inline constexpr std::int64_t kDefaultCalls = 30000;
inline constexpr std::int64_t kMaxCalls = 20000000;  // bench/ works at 10 million
inline constexpr std::int64_t kMaxMessages = 20000000;  // bench/ works at 1 million

struct DemoOptions {
    std::string outDir;
    std::int64_t calls = kDefaultCalls;
    std::uint64_t seed = 1;
    // The last day of calls; the local date when not given. With it, that day is covered whole
    // and the output depends only on the options.
    std::optional<CivilDate> today;
    // Call-center messages in all: the exchange's lines of calls nobody recorded make up what
    // the recorded calls' lines leave. Without it, only the fixed ones the pages need.
    std::optional<std::int64_t> messages;
    // Write a self-signed certificate and key into Config/ and name them in VakorServer.xml,
    // so the installation serves HTTPS.
    bool https = false;
};

inline constexpr const char* kUsage =
    "usage: vakor-demo --out DIR [--calls N] [--seed N] [--today YYYY-MM-DD] [--messages N] [--https]\n";

Result<DemoOptions> parseDemoOptions(int argc, char** argv);

}  // namespace vakor::demo
