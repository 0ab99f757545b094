// Reading whole numbers from text. Every module reads integers through these, so "12abc", "+5" or
// a number beyond 64 bits mean the same thing everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vakor {

// An optional sign and decimal digits, nothing else, within 64 bits: "+5" and "-12" read;
// " 5", "5.0", "" and "12abc" do not, nor does a number beyond 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// As parseDecimalInteger, but a number beyond 64 bits gives the nearest 64-bit value.
std::optional<std::int64_t> parseDecimalIntegerSaturating(std::string_view text);

// The integer at the start of the text, as scanf's "%d" reads it: leading white space skipped, an
// optional sign, digits, and whatever follows ignored ("25abc" gives 25). No digits, or a number
// beyond 64 bits, gives nullopt.
std::optional<std::int64_t> parseLeadingInteger(std::string_view text);

}  // namespace vakor
