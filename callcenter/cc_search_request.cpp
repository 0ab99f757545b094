/*
 * Turns the JSON body of a call-center search into a CCSearchRequest in two passes. The members
 * are first copied as text, with the sort falling back to date, newest first; then the two dates
 * and the two times of day are checked for shape and range. The first bad value ends the read with
 * its message, so a bad date is reported before a bad time.
 */
#include "callcenter/cc_search_request.h"

#include <string_view>

#include "server/web/json_body.h"

namespace vakor::callcenter {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at `at` read as a number no greater than `max` (and no less than `min`).
bool twoDigitsWithin(std::string_view text, std::size_t at, int min, int max) {
    // Reads two characters without a length check, so callers must have checked the size of the
    // text first.
    if (!isDigit(text[at]) || !isDigit(text[at + 1])) return false;
    int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= min && value <= max;
}

// YYYY-MM-DD with a month 01-12 and a day 01-31.
bool isIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u}) {
        if (!isDigit(text[i])) return false;
    }
    // The day is checked apart from the month, so 2024-02-31 passes here.
    return twoDigitsWithin(text, 5, 1, 12) && twoDigitsWithin(text, 8, 1, 31);
}

// HH:MM or HH:MM:SS on a 24-hour clock.
bool isTimeOfDay(std::string_view text) {
    if (text.size() != 5 && text.size() != 8) return false;
    // The length check above must come first, as this reads up to the fifth character; 23:59
    // passes and 24:00 does not.
    if (text[2] != ':' || !twoDigitsWithin(text, 0, 0, 23) || !twoDigitsWithin(text, 3, 0, 59)) return false;
    return text.size() == 5 || (text[5] == ':' && twoDigitsWithin(text, 6, 0, 59));
}

// The not-answered box: the page sends 1 when it is ticked and null otherwise.
bool notAnsweredMember(const nlohmann::json& body) {
    auto it = body.find("is_not_answer");
    if (it == body.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    // 1 and 1.0 both count as ticked; the text "1" does not.
    return it->is_number() && it->get<double>() == 1.0;
}

}  // namespace

Result<CCSearchRequest> readCCSearchRequest(const nlohmann::json& body) {
    CCSearchRequest request;
    request.table = web::lenientText(body, "table");
    request.phone = web::lenientText(body, "phone");
    request.dateFrom = web::lenientText(body, "date_from");
    request.dateTo = web::lenientText(body, "date_to");
    request.fromTime = web::lenientText(body, "from");
    request.toTime = web::lenientText(body, "to");
    request.direction = web::lenientText(body, "direction");
    request.minDuration = web::lenientText(body, "min_duration");
    request.maxDuration = web::lenientText(body, "max_duration");
    request.ext = web::lenientText(body, "ext");
    request.notAnswered = notAnsweredMember(body);
    request.sortBy = web::lenientText(body, "sort_by", "date");
    request.sortOrder = web::lenientText(body, "sort_order", "desc");

    for (const std::string* date : {&request.dateFrom, &request.dateTo}) {
        // An empty value means no bound on that side and skips the check.
        if (!date->empty() && !isIsoDate(*date)) return Error{kBadDateMessage};
    }
    for (const std::string* time : {&request.fromTime, &request.toTime}) {
        if (!time->empty() && !isTimeOfDay(*time)) return Error{kBadTimeMessage};
    }
    return request;
}

}  // namespace vakor::callcenter
