// Linking a call-center message to its recording: the message as the call-center page sends it,
// the recorded calls found for it (the one the recorder matched, or candidates on the message's
// exchange line near its start) and the answer the page's call panel reads. The statements that
// find the calls are in callcenter_store.h; this file holds the rules around them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calls/call_record.h"
#include "server/core/result.h"

namespace vakor::callcenter {

// How far a candidate call may start before or after the message, unless VAKOR_CC_MATCH_WINDOW
// says otherwise (whole seconds, 1 to kMaxMatchWindow).
inline constexpr std::chrono::seconds kDefaultMatchWindow{120};
inline constexpr std::chrono::seconds kMaxMatchWindow{3600};
inline constexpr const char* kMatchWindowEnv = "VAKOR_CC_MATCH_WINDOW";
// At most this many candidates are answered, the nearest ones.
inline constexpr std::size_t kMaxCandidates = 20;

// The window from the variable's text: nullptr or "" gives the default; anything but whole seconds
// in range is an error (the caller logs it and keeps the default).
Result<std::chrono::seconds> matchWindowFrom(const char* text);
// The window of this process, read once.
std::chrono::seconds processMatchWindow();

// The members of the map request the search uses; everything else the page sends is ignored.
// Members of another type than expected count as absent.
struct CCMapRequest {
    std::string callId;      // the message's CallId, when it is GUID text
    std::string co;          // the exchange line, trimmed
    std::optional<std::int64_t> start;  // the message's start as yyyyMMddHHmmss, when it is a real time
    std::vector<std::string> numbers;   // the message's called and calling numbers, trimmed, non-empty
};

// start_date (yyyyMMdd) and start_time (HHmmss, leading zeros optional) are taken as decimal text
// or JSON whole numbers; call_id must be GUID text.
CCMapRequest readCCMapRequest(const nlohmann::json& body);

// Seconds between two stored starts (b - a); nothing when either is no date and time.
std::optional<std::int64_t> secondsBetween(std::int64_t a, std::int64_t b);
// The stored start `seconds` away from `start` (yyyyMMddHHmmss); nothing when `start` is no date
// and time.
std::optional<std::int64_t> shiftedStart(std::int64_t start, std::int64_t seconds);
// A stored start as YYYY-MM-DD HH:MM:SS; "" when it is no date and time.
std::string startText(std::int64_t start);
// "YYYY-MM-DD HH:MM:SS" back to the stored start; nothing for any other text.
std::optional<std::int64_t> startOf(const std::string& dateTime);

// One recorded call found for a message.
struct MappedCall {
    calls::CallRecord call;
    bool candidate = false;                   // found near the message, not matched by the recorder
    std::optional<std::int64_t> shiftSeconds;  // the call's start less the message's
};

// Candidates as the panel lists them: one row per call (a call stored in several tables is the
// first table's), nearest the message first (then earlier, then by table), at most kMaxCandidates.
std::vector<MappedCall> orderCandidates(std::vector<calls::CallRecord> calls, std::optional<std::int64_t> messageStart);

// The exactly matched call (shift filled in) or the ordered candidates become the answer:
// "match" ("exact", "candidates" or "none"), "matched_calls", "shifts" (the call-center time, the
// recorder's time and the offset of the first call; null without one) and "window_seconds".
nlohmann::ordered_json mapAnswer(const std::vector<MappedCall>& calls, std::optional<std::int64_t> messageStart,
                                 std::chrono::seconds window);

}  // namespace vakor::callcenter
