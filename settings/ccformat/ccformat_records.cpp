/*
 * Converts patterns between their C++ records and the JSON of the API. On the way in,
 * readFormatRequest reads the members through readKey and readText, which differ in trimming and
 * in how they treat an absent member, and one unreadable member refuses the whole request. On the
 * way out, to_json writes the same member names, so a listed pattern can be sent back as a change.
 */
#include "settings/ccformat/ccformat_records.h"

#include "server/core/strings.h"
#include "server/web/json_body.h"

namespace vakor::ccformat {
namespace {

const Error kUnreadable{"unreadable member"};

// Keeps the text as sent, blanks included, since a separator may be a single blank. An absent
// member leaves the optional empty and is no failure; false means a wrong type, such as a number.
bool readText(const nlohmann::json& body, const char* key, std::optional<std::string>& into) {
    auto member = web::textMember(body, key);
    if (member.wrongType()) return false;
    into = member.ifPresent();
    return true;
}

// For ids: absent and blank both become "", so callers test with empty() alone.
bool readKey(const nlohmann::json& body, const char* key, std::string& into) {
    auto member = web::textMember(body, key);
    if (member.wrongType()) return false;
    into = trimCopy(member.valueOr("").value_or(""));
    return true;
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const CCFormat& f) {
    json = nlohmann::ordered_json{{"id", f.id},
                                  {"layer_id", f.layerId},
                                  {"pattern_name", f.patternName},
                                  {"pattern_key", f.patternKey},
                                  {"pattern_format", f.patternFormat},
                                  {"filter", f.filter},
                                  {"transfer", f.transfer},
                                  {"internal", f.internal},
                                  {"is_not_answer", f.isNotAnswer},
                                  {"row_spliter", f.rowSpliter},
                                  {"direction", f.direction}};
}

Result<FormatRequest> readFormatRequest(const nlohmann::json& body) {
    FormatRequest r;
    auto direction = web::integerMember(body, "direction");
    // The chain stops at the first unreadable member and leaves r partly filled; it is dropped
    // then, because the error is returned in its place.
    bool readable = readKey(body, "id", r.id) && readKey(body, "layer_id", r.layerId) &&
                    readText(body, "pattern_name", r.patternName) && readText(body, "pattern_key", r.patternKey) &&
                    readText(body, "pattern_format", r.patternFormat) && readText(body, "filter", r.filter) &&
                    readText(body, "transfer", r.transfer) && readText(body, "internal", r.internal) &&
                    readText(body, "is_not_answer", r.isNotAnswer) && readText(body, "row_spliter", r.rowSpliter) &&
                    direction.readable();
    if (!readable) return kUnreadable;
    // A direction that was not sent becomes 0, so a change without one resets it.
    r.direction = direction.valueOr(0).value_or(0);
    return r;
}

}  // namespace vakor::ccformat
