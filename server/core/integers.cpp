/*
 * Reads signed 64-bit integers from text through one shared routine, readSignedDigits. The two
 * strict readers differ only in what they ask of it on overflow; parseLeadingInteger first cuts
 * out the sign and digits, then hands that piece to the strict reader.
 */
#include "server/core/integers.h"

#include <charconv>
#include <cstddef>
#include <limits>

namespace vakor {
namespace {

enum class Overflow { Fails, Saturates };

constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::optional<std::int64_t> readSignedDigits(std::string_view text, Overflow overflow) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Checked before any conversion, so a long run of digits with a stray letter is refused, not
    // saturated.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // The magnitude is read unsigned so that the smallest 64-bit value reads too.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Two ways to be too large: beyond 64 unsigned bits from_chars reports it and leaves magnitude
    // at 0; otherwise the limit is 2^63 - 1, or 2^63 after a minus sign.
    bool tooLarge = error == std::errc::result_out_of_range || magnitude > kMaxPositive + (negative ? 1 : 0);
    if (tooLarge) {
        if (overflow == Overflow::Fails) return std::nullopt;
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        // 2^63 has no positive signed counterpart to negate, so the minimum is returned directly.
        if (magnitude == kMaxPositive + 1) return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

bool isScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) { return readSignedDigits(text, Overflow::Fails); }

std::optional<std::int64_t> parseDecimalIntegerSaturating(std::string_view text) {
    return readSignedDigits(text, Overflow::Saturates);
}

std::optional<std::int64_t> parseLeadingInteger(std::string_view text) {
    while (!text.empty() && isScanSpace(text.front())) text.remove_prefix(1);
    std::size_t length = (!text.empty() && (text.front() == '+' || text.front() == '-')) ? 1 : 0;
    std::size_t signLength = length;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
    // Nothing after the optional sign: "+-5" stops at the '-' and gives nullopt.
    if (length == signLength) return std::nullopt;
    return parseDecimalInteger(text.substr(0, length));
}

}  // namespace vakor
