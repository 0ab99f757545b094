/*
 * Converts database values by asking the variant which kind it holds and giving each kind its own
 * rule, with a fallback for the rest. GUIDs take two different paths: raw bytes read from a column
 * are reordered into text, while text meant for a parameter is decoded and written out again in
 * the same order. NullInt64::scan is stricter than toInt, since it reports an error where toInt
 * gives 0 or a clamped number. The functions keep no state between calls.
 */
#include "server/db/value_helpers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <type_traits>

#include "server/config/crypto.h"
#include "server/core/integers.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/date_time_text.h"

namespace vakor::db {
namespace {

constexpr std::size_t kGuidBytes = 16;
// Doubles print with an exponent outside [1e-4, 1e6), as the recorder's own tools show them.
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 6;

// The 8-4-4-4-12 text of 16 bytes taken in the order written.
std::string canonicalGuidText(const std::string& bytes) {
    std::string hex = crypto::hexEncode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// The exponent is read from the shortest scientific form and decides the layout: 123456 gives
// "1.23456e+05", whose exponent 5 is below 6, so it is printed again as "123456"; 1000000 has
// exponent 6 and stays "1e+06".
std::string formatDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char buffer[64];
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, scientific.ptr);
    int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    if (exponent < kMinPlainExponent || exponent >= kMaxPlainExponent) return text;
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, fixed.ptr);
}

}  // namespace

std::string guidFromString(std::string_view raw) {
    if (raw.size() != kGuidBytes) return std::string(raw);
    // Entry i is the raw byte printed at place i. Raw 00 11 22 33 44 55 66 77 starts the text as
    // 33221100-5544-7766, and the last eight bytes keep their order.
    static constexpr int kOrder[kGuidBytes] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < kGuidBytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        auto byte = static_cast<unsigned char>(raw[static_cast<std::size_t>(kOrder[i])]);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

// Text of exactly 16 bytes is also taken for a raw GUID, because guidFromString looks only at the
// length.
std::string guidFromValue(const Value& value) {
    if (const auto* bytes = std::get_if<Bytes>(&value)) return guidFromString(bytes->data);
    if (const auto* text = std::get_if<std::string>(&value)) return guidFromString(*text);
    return toString(value);
}

bool isGuidText(std::string_view text) {
    constexpr std::size_t kGuidTextLength = 36;
    if (text.size() != kGuidTextLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // These are the places of the four dashes in the 36 characters; each other place must hold
        // a hexadecimal digit.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) return false;
    }
    return true;
}

GuidParam guidParam(std::string_view text) {
    std::string hex;
    for (char c : trim(text)) {
        if (c != '-') hex += c;
    }
    // Starting from zeros means short input fills only the front: "1122" gives
    // 11220000-0000-0000-0000-000000000000. Decoded bytes beyond the sixteenth are dropped.
    std::string bytes(kGuidBytes, '\0');
    auto decoded = crypto::hexDecode(hex);
    if (decoded) bytes.replace(0, std::min(decoded->size(), kGuidBytes), decoded->substr(0, kGuidBytes));
    return GuidParam{canonicalGuidText(bytes)};
}

std::int64_t toInt(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* real = std::get_if<double>(&value)) {
        if (std::isnan(*real)) return 0;
        // The limits are checked before the cast, because casting a double outside the integer's
        // range is undefined. This literal rounds to 2^63, one more than the largest 64-bit
        // integer, so equality must clamp too.
        if (*real >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (*real <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*real);
    }
    if (const auto* text = std::get_if<std::string>(&value)) return parseDecimalIntegerSaturating(*text).value_or(0);
    return 0;
}

std::string toString(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                return "";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return formatDouble(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return v.data;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else {
                // Only DateTime is left for this branch; an alternative added to Value would land
                // here as well.
                return formatDateTimeText(v, false);
            }
        },
        value);
}

bool toBool(const Value& value) {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0;
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string_view trimmed = trim(*text);
        return trimmed == "1" || iequals(trimmed, "true");
    }
    // NULL, bytes and date-times end here, so the bytes "1" are false although the text "1" is
    // true.
    return false;
}

Result<NullInt64> NullInt64::scan(const Value& value) {
    // Flags read as 1 or 0; everything else by the row scanners' nullable-integer rule.
    if (const auto* flag = std::get_if<bool>(&value)) return NullInt64{*flag ? 1 : 0, true};
    // The result has two layers: the outer one tells whether the value could be read, the inner
    // one whether it was NULL.
    auto number = scanNullableInt(value);
    if (!number) return Error{"converting \"" + toString(value) + "\" to a 64-bit integer"};
    if (!*number) return NullInt64{};
    return NullInt64{**number, true};
}

Param NullInt64::param() const {
    if (!Valid) return Null{};
    return Int64;
}

bool tableExists(Execer& db, std::string_view name) {
    auto row = db.queryRow(
        "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = @p1 AND TABLE_TYPE = 'BASE TABLE'",
        {std::string(name)});
    // A failed query, an empty row and a count of 0 all give false, so callers cannot tell an
    // error from a missing table.
    return row && !row->values.empty() && toInt(row->values.front()) > 0;
}

}  // namespace vakor::db
