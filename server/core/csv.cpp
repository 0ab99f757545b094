/*
 * Builds CSV text in memory: appendCsvRow passes each value through csvField, which returns it
 * bare or quoted, and adds the separators to the caller's string.
 */
#include "server/core/csv.h"

namespace vakor {
namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr std::string_view kNeedsQuotes = ",\"\r\n";

}  // namespace

std::string csvField(std::string_view text) {
    bool formula = !text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(kNeedsQuotes) == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    // The apostrophe goes inside the opening quote: =1 becomes "'=1".
    if (formula) field += '\'';
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

void appendCsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

}  // namespace vakor
