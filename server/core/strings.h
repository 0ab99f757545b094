// Small text helpers shared by every module. ASCII-only where named so; Unicode case mapping
// lives with the password hash, which needs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vakor {

// Removes ASCII white space (space, tab, CR, LF, VT, FF) from both ends.
std::string_view trim(std::string_view text);
std::string trimCopy(std::string_view text);
std::string asciiLower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
std::vector<std::string> split(std::string_view text, char separator);
// &, <, >, " and ' as entities, so a value is always text in a page.
std::string htmlEscape(std::string_view text);
// Control characters written visibly ("\n", "\r", "\t", "\x1b", and "\u0085" for a C1 control
// in UTF-8), for values that go into a log line: a line break must not start a forged line.
std::string escapeControl(std::string_view text);
// Percent-decoding; with plusAsSpace for query strings. Malformed escapes stay as they are.
std::string urlDecode(std::string_view text, bool plusAsSpace);

}  // namespace vakor
