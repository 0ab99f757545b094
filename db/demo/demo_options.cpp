#include "db/demo/demo_options.h"

#include <charconv>
#include <string_view>

namespace vakor::demo {
namespace {

template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

Result<DemoOptions> parseDemoOptions(int argc, char** argv) {
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (i + 1 >= argc) return Error{"missing value after " + std::string(flag)};
        std::string_view value = argv[++i];
        if (flag == "--out") {
            options.outDir = std::string(value);
        } else if (flag == "--calls") {
            auto calls = parseNumber<std::int64_t>(value);
            if (!calls || *calls < 0 || *calls > kMaxCalls) return Error{"--calls takes 0 to " + std::to_string(kMaxCalls)};
            options.calls = *calls;
        } else if (flag == "--seed") {
            auto seed = parseNumber<std::uint64_t>(value);
            if (!seed) return Error{"--seed takes a non-negative integer"};
            options.seed = *seed;
        } else if (flag == "--today") {
            options.today = parseIsoDate(value);
            if (!options.today) return Error{"--today takes a date YYYY-MM-DD"};
        } else {
            return Error{"unknown option " + std::string(flag)};
        }
    }
    if (options.outDir.empty()) return Error{"--out is required"};
    return options;
}

}  // namespace vakor::demo
