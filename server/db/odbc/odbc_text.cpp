/*
 * Converts between UTF-8 and UTF-16, replacing unpaired surrogates on the way back instead of
 * failing.
 */
#include "server/db/odbc/odbc_text.h"

#include "server/core/utf8.h"

namespace vakor::db::odbc {

WideString toWide(std::string_view utf8) {
    WideString out;
    out.reserve(utf8.size());
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its top bits give 0xD83D and its low ten bits 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<SQLWCHAR>(0xD800 | (cp >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 | (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(cp));
        }
    }
    return out;
}

std::string fromWide(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        // Checking i + 1 first keeps a high surrogate at the very end from reading past the text;
        // it becomes a replacement character.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t low = text[++i];
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace vakor::db::odbc
