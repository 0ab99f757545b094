// Reading whole numbers from text the strict way: an optional sign and decimal digits only, within
// 64 bits. "+5" reads; " 5", "5.0", "" and "12abc" do not.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vakor::calls {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace vakor::calls
