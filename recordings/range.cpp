#include "recordings/range.h"

#include <algorithm>

#include "server/core/integers.h"
#include "server/core/strings.h"

namespace vakor::recordings {
namespace {

constexpr std::string_view kBytesUnit = "bytes=";

// A trimmed decimal integer with an optional sign; nullopt when the text is not exactly that or
// does not fit in 64 bits.
std::optional<std::int64_t> readInteger(std::string_view text) { return parseDecimalInteger(trim(text)); }

}  // namespace

std::optional<ByteRange> parseRange(std::string_view header, std::int64_t size) {
    if (!startsWith(header, kBytesUnit)) return std::nullopt;
    std::string_view spec = header.substr(kBytesUnit.size());
    spec = spec.substr(0, spec.find(','));
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view first = spec.substr(0, dash);
    std::string_view last = spec.substr(dash + 1);

    if (first.empty()) {
        // Suffix range: the last n bytes.
        auto n = readInteger(last);
        if (!n || *n <= 0 || size <= 0) return std::nullopt;
        return ByteRange{size - std::min(*n, size), size - 1};
    }
    auto start = readInteger(first);
    if (!start || *start < 0 || *start >= size) return std::nullopt;
    std::int64_t end = size - 1;
    if (!last.empty()) {
        auto asked = readInteger(last);
        if (!asked) return std::nullopt;
        end = std::min(*asked, size - 1);
    }
    if (*start > end) return std::nullopt;
    return ByteRange{*start, end};
}

}  // namespace vakor::recordings
