// Writing CSV (RFC 4180) for spreadsheets: fields quoted when they must be, rows ended by CRLF,
// and fields that a spreadsheet would run as a formula made inert.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vakor {

// The UTF-8 byte-order mark: spreadsheet programs read a CSV file as UTF-8 only when it starts
// with one.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One field as it goes into a row. A field that starts with =, +, -, @, a tab or a carriage
// return would be taken by a spreadsheet as a formula (CSV injection): it gets a leading
// apostrophe, so it shows as the text it is. A field holding a comma, a quote, a line break or
// such a start is put in double quotes, quotes inside doubled; any other field goes as it is.
std::string csvField(std::string_view text);

// The fields joined by commas, with the row's CRLF, appended to `out`.
void appendCsvRow(std::string& out, const std::vector<std::string>& fields);

}  // namespace vakor
