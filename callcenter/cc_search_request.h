// The call-center search form as the page sends it: every member optional, read leniently (a
// member of another type than expected, or an empty string, counts as absent), with the dates and
// times of day checked before any of them reaches a statement.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "server/core/result.h"

namespace vakor::callcenter {

struct CCSearchRequest {
    std::string table;        // one message table; empty: every discovered one
    std::string phone;        // part of the called or calling number, as sent (not trimmed)
    std::string dateFrom;     // YYYY-MM-DD, first day
    std::string dateTo;       // YYYY-MM-DD, last day
    std::string fromTime;     // HH:MM or HH:MM:SS
    std::string toTime;       // HH:MM or HH:MM:SS
    std::string direction;    // decimal text: 0 incoming, 1 outgoing
    std::string minDuration;  // decimal text, seconds
    std::string maxDuration;  // decimal text, seconds
    std::string ext;          // part of the extension
    bool notAnswered = false; // is_not_answer sent as 1 or true
    std::string sortBy = "date";
    std::string sortOrder = "desc";
};

// The members of the body. A date that is not YYYY-MM-DD, or a time of day that is not HH:MM or
// HH:MM:SS, is refused with a Persian message for the user; everything else reads.
Result<CCSearchRequest> readCCSearchRequest(const nlohmann::json& body);

// The refusals, as the page shows them.
inline constexpr const char* kBadDateMessage = "تاریخ نامعتبر است؛ تاریخ باید به شکل YYYY-MM-DD باشد";
inline constexpr const char* kBadTimeMessage = "ساعت نامعتبر است؛ ساعت باید به شکل HH:MM یا HH:MM:SS باشد";

}  // namespace vakor::callcenter
