/*
 * Writes one file name twice into a header value, first reduced to printable ASCII, then
 * percent-encoded byte by byte.
 */
#include "server/web/content_disposition.h"

#include <cctype>

namespace vakor::web {
namespace {

// The characters RFC 5987 lets stand for themselves in an extended value.
bool isAttrChar(unsigned char c) {
    // The parameter is unsigned because isalnum is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    return std::isalnum(c) != 0 || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string attachmentDisposition(std::string_view asciiName, std::string_view utf8Name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string value = "attachment; filename=\"";
    // Replacement is per byte, so a two-byte UTF-8 letter becomes "__".
    for (unsigned char c : asciiName) value += (c < 0x20 || c > 0x7E || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
    value += "\"; filename*=UTF-8''";
    for (unsigned char c : utf8Name) {
        if (isAttrChar(c)) {
            value += static_cast<char>(c);
        } else {
            value += '%';
            // High half first: a space (0x20) gives "%20".
            value += kHex[c >> 4];
            value += kHex[c & 0x0F];
        }
    }
    return value;
}

}  // namespace vakor::web
