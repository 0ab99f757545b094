// A message pattern of a call-center input as the API answers and takes it. Texts are answered
// trimmed, except the row separator, which is answered as stored so that a blank one stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/result.h"

namespace vakor::ccformat {

struct CCFormat {
    std::string id;
    std::string layerId;  // the layer that was asked for
    std::string patternName, patternKey, patternFormat, filter, transfer, internal, isNotAnswer;
    std::string rowSpliter;  // untrimmed
    std::int64_t direction = 0;  // 0 incoming, 1 outgoing
};

void to_json(nlohmann::ordered_json& json, const CCFormat& format);

// What a save sent. A pattern change replaces the whole pattern: a text left out is stored as
// NULL like an empty one, a left-out direction as 0. Texts are kept as sent, untrimmed.
struct FormatRequest {
    std::string id;       // trimmed; empty means add
    std::string layerId;  // trimmed
    std::optional<std::string> patternName, patternKey, patternFormat, filter, transfer, internal, isNotAnswer,
        rowSpliter;
    std::int64_t direction = 0;
};

// A member of the wrong type makes the request unreadable.
Result<FormatRequest> readFormatRequest(const nlohmann::json& body);

}  // namespace vakor::ccformat
