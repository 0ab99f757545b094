/*
 * Turns database rows into JSON arrays for the table browser and masks filled password columns.
 * browseRow decides per cell: a non-empty value under a secret column name becomes the mask, and
 * the rest goes through browseValue, which picks a ToJson overload by the type held.
 */
#include "settings/maintenance/browse_values.h"

#include <cstdio>

#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::maintenance {
namespace {

constexpr std::size_t kGuidBytes = 16;

std::string dateTimeText(const db::DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

struct ToJson {
    nlohmann::ordered_json operator()(const db::Null&) const { return nullptr; }
    nlohmann::ordered_json operator()(std::int64_t v) const { return v; }
    nlohmann::ordered_json operator()(double v) const { return v; }
    nlohmann::ordered_json operator()(const std::string& v) const { return v; }
    // Sixteen bytes are taken for a GUID and shown as its text; other lengths keep their bytes.
    nlohmann::ordered_json operator()(const db::Bytes& v) const {
        return v.data.size() == kGuidBytes ? db::guidFromString(v.data) : v.data;
    }
    nlohmann::ordered_json operator()(bool v) const { return v; }
    nlohmann::ordered_json operator()(const db::DateTime& v) const { return dateTimeText(v); }
};

bool isEmptyValue(const db::Value& value) {
    if (db::isNull(value)) return true;
    if (const auto* text = std::get_if<std::string>(&value)) return text->empty();
    if (const auto* bytes = std::get_if<db::Bytes>(&value)) return bytes->data.empty();
    return false;
}

}  // namespace

nlohmann::ordered_json browseValue(const db::Value& value) { return std::visit(ToJson{}, value); }

// Matches anywhere and in any case, so UserPassword is secret.
bool isSecretColumn(std::string_view column) { return asciiLower(column).find("pass") != std::string::npos; }

nlohmann::ordered_json browseRow(const std::vector<std::string>& columns, const std::vector<db::Value>& row) {
    auto json = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The index check comes first so that a row longer than the column list does not read past
        // its end.
        bool secret = i < columns.size() && isSecretColumn(columns[i]) && !isEmptyValue(row[i]);
        json.push_back(secret ? nlohmann::ordered_json(kSecretMask) : browseValue(row[i]));
    }
    return json;
}

}  // namespace vakor::maintenance
