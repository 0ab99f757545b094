/*
 * Turns the page's map request into checked search inputs, and the recorded calls found for it
 * into the JSON answer. A list of calls goes through orderCandidates, which drops repeats,
 * measures each call's shift from the message, sorts and cuts; mapAnswer then reads the kind of
 * match and the displayed shift from the first entry, so the order must be settled before it runs.
 * Starts travel as yyyyMMddHHmmss integers and go through StoredStart for arithmetic. The match
 * window is the only state kept between calls.
 */
#include "callcenter/cc_call_map.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "server/core/stored_start.h"
#include "server/core/integers.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"
#include "server/web/json_body.h"

namespace vakor::callcenter {
namespace {

// A member that is decimal text or a JSON whole number, as digits; "" for anything else.
std::string digitsMember(const nlohmann::json& body, std::string_view key) {
    auto member = body.find(std::string(key));
    if (member == body.end()) return "";
    // A JSON number cannot carry leading zeros, so a time of 00:00:05 arrives here as 5 and leaves
    // as "5"; readCCMapRequest puts the zeros back.
    if (member->is_number_integer()) return member->dump();
    std::string text = trimCopy(web::lenientText(body, key));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return "";
    return text;
}

// The calls' stored starts, read back from their YYYY-MM-DD HH:MM:SS.
std::optional<std::int64_t> callStart(const calls::CallRecord& call) { return startOf(call.callDatetime); }

// One row of matched_calls. An ordered_json keeps its members in insertion order, so the order of
// the assignments below is the order in the output.
nlohmann::ordered_json callJson(const MappedCall& mapped) {
    const calls::CallRecord& call = mapped.call;
    std::string digits;
    // Dropping the separators turns "2024-03-20 10:15:00" into "20240320101500", which splits into
    // the date "20240320" and the time "101500". Any other count of digits, as from an empty
    // start, leaves both members "".
    for (char c : call.callDatetime) {
        if (c >= '0' && c <= '9') digits += c;
    }
    nlohmann::ordered_json json;
    json["table"] = call.table;
    json["call_id"] = call.callId;
    json["candidate"] = mapped.candidate;
    json["shift_seconds"] = mapped.shiftSeconds ? nlohmann::ordered_json(*mapped.shiftSeconds) : nullptr;
    json["start_save_date_gregorian"] = digits.size() == 14 ? digits.substr(0, 8) : "";
    json["start_save_time"] = digits.size() == 14 ? digits.substr(8) : "";
    json["call_datetime"] = call.callDatetime;
    json["call_datetime_jalali"] = call.callDatetimeJalali;
    json["duration"] = call.durationSec;
    json["caller_id"] = call.callerId;
    json["call_numbers"] = call.dialedNumber;
    json["channel_id"] = call.channelId;
    json["channel_name"] = call.channelName;
    json["call_type"] = call.callType;
    json["phonebook_name"] = call.phonebookName;
    json["played"] = call.played;
    return json;
}

}  // namespace

Result<std::chrono::seconds> matchWindowFrom(const char* text) {
    if (text == nullptr || *text == '\0') return kDefaultMatchWindow;
    auto seconds = parseDecimalInteger(text);
    // Both ends are allowed: 1 and 3600 pass, 0 and 3601 give the error. The test for a failed
    // parse comes first because the comparisons read the value.
    if (!seconds || *seconds < 1 || *seconds > kMaxMatchWindow.count()) {
        return Error{std::string(kMatchWindowEnv) + " must be whole seconds from 1 to " +
                     std::to_string(kMaxMatchWindow.count()) + ", not \"" + text + "\""};
    }
    return std::chrono::seconds{*seconds};
}

std::chrono::seconds processMatchWindow() {
    // A function-local static is initialized once, even with several threads calling, so a bad
    // value is logged a single time and a later change of the variable has no effect until the
    // process restarts.
    static const std::chrono::seconds window = [] {
        auto read = matchWindowFrom(std::getenv(kMatchWindowEnv));
        if (read) return *read;
        logWrite(LogLevel::Warn, "CC_MATCH_WINDOW | %s | using %lld s", read.error().message.c_str(),
                 static_cast<long long>(kDefaultMatchWindow.count()));
        return kDefaultMatchWindow;
    }();
    return window;
}

CCMapRequest readCCMapRequest(const nlohmann::json& body) {
    CCMapRequest request;
    // Lower-cased before it is kept, so the same GUID sent in either case gives the same callId.
    // Text that is no GUID leaves callId empty.
    std::string callId = asciiLower(trimCopy(web::lenientText(body, "call_id")));
    if (db::isGuidText(callId)) request.callId = callId;
    request.co = trimCopy(web::lenientText(body, "co"));
    std::string date = digitsMember(body, "start_date");
    std::string time = digitsMember(body, "start_time");
    if (date.size() == 8 && !time.empty() && time.size() <= 6) {
        // The time is padded on the left to six digits: date "20240320" with time "5" becomes
        // 20240320000005. The size check above keeps 6 - time.size() from wrapping below zero.
        auto start = parseDecimalInteger(date + std::string(6 - time.size(), '0') + time);
        // Eight and six digits can still name no real moment, such as 30 February or hour 24;
        // start then stays empty.
        if (start && StoredStart(*start).isDateTime()) request.start = *start;
    }
    for (const char* key : {"call_number", "caller_id"}) {
        std::string number = trimCopy(web::lenientText(body, key));
        // When both members hold the same number it is kept once, in the place of call_number,
        // which is read first.
        if (!number.empty() && std::find(request.numbers.begin(), request.numbers.end(), number) == request.numbers.end()) {
            request.numbers.push_back(number);
        }
    }
    return request;
}

// Subtracting the integers themselves would not give seconds: from 20240320235930 to
// 20240321000050 they differ by 764120, while the time between them is 80 seconds.
std::optional<std::int64_t> secondsBetween(std::int64_t a, std::int64_t b) {
    return StoredStart(a).secondsUntil(StoredStart(b));
}

std::optional<std::int64_t> shiftedStart(std::int64_t start, std::int64_t seconds) {
    auto moved = StoredStart(start).plusSeconds(seconds);
    if (!moved) return std::nullopt;
    return moved->digits();
}

std::string startText(std::int64_t start) { return StoredStart(start).text(); }

std::optional<std::int64_t> startOf(const std::string& dateTime) {
    auto start = StoredStart::fromText(dateTime);
    if (!start) return std::nullopt;
    return start->digits();
}

std::vector<MappedCall> orderCandidates(std::vector<calls::CallRecord> found, std::optional<std::int64_t> messageStart) {
    // One row per call, as the call search keeps it: start and both numbers, the first table's.
    std::map<std::tuple<std::string, std::string, std::string>, calls::CallRecord> kept;
    for (auto& call : found) {
        // The key copies its strings, so it stays intact when the call is moved into the map
        // below.
        auto key = std::make_tuple(call.callDatetime, call.dialedNumber, call.callerId);
        auto at = kept.find(key);
        if (at == kept.end()) {
            kept.emplace(key, std::move(call));
        } else if (std::tie(call.table, call.callId) < std::tie(at->second.table, at->second.callId)) {
            at->second = std::move(call);
        }
    }
    std::vector<MappedCall> candidates;
    for (auto& [key, call] : kept) {
        MappedCall mapped{std::move(call), true, std::nullopt};
        auto start = callStart(mapped.call);
        if (messageStart && start) mapped.shiftSeconds = secondsBetween(*messageStart, *start);
        candidates.push_back(std::move(mapped));
    }
    auto distance = [](const MappedCall& m) {
        // A call without a shift gets the largest distance and so sorts behind the measured ones.
        return m.shiftSeconds ? std::abs(*m.shiftSeconds) : std::numeric_limits<std::int64_t>::max();
    };
    std::sort(candidates.begin(), candidates.end(), [&](const MappedCall& a, const MappedCall& b) {
        // With equal distances the signed shift decides, so -10 comes before +10. Table and call
        // id settle what is still equal, since std::sort promises no order for ties.
        return std::make_tuple(distance(a), a.shiftSeconds.value_or(0), a.call.table, a.call.callId) <
               std::make_tuple(distance(b), b.shiftSeconds.value_or(0), b.call.table, b.call.callId);
    });
    // The cut has to follow the sort; before it, near calls could be dropped and far ones kept.
    if (candidates.size() > kMaxCandidates) candidates.resize(kMaxCandidates);
    return candidates;
}

nlohmann::ordered_json mapAnswer(const std::vector<MappedCall>& calls, std::optional<std::int64_t> messageStart,
                                 std::chrono::seconds window) {
    nlohmann::ordered_json answer;
    answer["match"] = calls.empty() ? "none" : calls.front().candidate ? "candidates" : "exact";
    answer["matched_calls"] = nlohmann::ordered_json::array();
    for (const auto& call : calls) answer["matched_calls"].push_back(callJson(call));
    // Set to null first so that the member is present even when no shift can be given.
    answer["shifts"] = nullptr;
    if (!calls.empty() && messageStart && calls.front().shiftSeconds) {
        nlohmann::ordered_json shifts;
        shifts["cc_time"] = startText(*messageStart);
        shifts["recorder_time"] = calls.front().call.callDatetime;
        // Negative when the recorder's start is earlier: a message at 10:15:10 and a call at
        // 10:15:00 give -10.
        shifts["offset_seconds"] = *calls.front().shiftSeconds;
        answer["shifts"] = shifts;
    }
    answer["window_seconds"] = window.count();
    return answer;
}

}  // namespace vakor::callcenter
