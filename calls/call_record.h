// The call record: the columns every call listing selects from one call table (the call row), the
// CallRecord that the call APIs answer with, and the conversion of one result row into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "calls/channel_names.h"
#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::calls {

// One call as the call APIs return it; every field is always present in JSON.
struct CallRecord {
    std::string table;
    std::string callDatetime;        // YYYY-MM-DD HH:MM:SS
    std::string callDatetimeJalali;  // YYYY/MM/DD HH:MM:SS
    std::int64_t durationSec = 0;
    std::string durationFmt;
    std::string dialedNumber;
    std::string callerId;
    std::string callType;   // "Incoming_Call" answered as "Incoming"
    std::string cardId;     // decimal, "0" when NULL
    std::string channelId;  // decimal, "0" when NULL
    std::string channelName;
    std::string callId;  // 8-4-4-4-12 GUID text
    bool played = false;
    std::string phonebookName;
};

nlohmann::ordered_json toJson(const CallRecord& call);
// The calls as a JSON array, in their order.
nlohmann::ordered_json callsJson(const std::vector<CallRecord>& calls);

// `SELECT <call row> FROM [table]`: the columns tbl, CallDateTime, DurationSec, DialedNumber,
// CallerID, CallType, CardID, ChannelID, CallID, Played, PhoneBookName, in that order. The table
// name must have passed one of the call-table patterns.
std::string callRowSelect(std::string_view table);
// callRowSelect with `startColumn` ("expression AS name") in place of CallDateTime.
std::string callColumnsSelect(std::string_view table, std::string_view startColumn);
// The call row's CallDateTime computed from a column holding the stored start; NULL when the
// stored start is NULL or no date and time.
std::string startTimeExpression(std::string_view column);

// Reads row `index` of `rows` into `call`, binding each value by its column's exact name. Columns
// the record does not know (such as rn) are ignored; TotalCnt goes into `total` when given. A row
// whose CallID is NULL, or whose ids or played flag do not read, is an error: the listings skip
// it. (The call row reads a NULL CallType as the empty text.)
Status scanCallRow(const db::Rows& rows, std::size_t index, const ChannelNameMap& channelNames, CallRecord& call,
                   std::int64_t* total = nullptr);

// Reads every row of a call listing, skipping the ones that do not scan; the last TotalCnt seen
// goes into `total` when given. Channel names come from `names`.
std::vector<CallRecord> scanCallRows(db::Execer& db, const db::Rows& rows, ChannelNameCache& names,
                                     std::int64_t* total = nullptr);

// A value read from the database as YYYY-MM-DD HH:MM:SS: NULL gives "", a date-time its wall-clock
// time, a text or byte string goes through normalizeDateTimeString, anything else its plain text.
std::string formatDateTime(const db::Value& value);
// "2024-03-20T14:05:09" and "2024-03-20 14:05:09 +0330" both give "2024-03-20 14:05:09".
std::string normalizeDateTimeString(std::string_view text);
// The Persian reading of a duration: "0 ثانیه", "59 ثانیه", "2 دقیقه 5 ثانیه" (no hours unit).
std::string fmtDuration(std::int64_t seconds);
// "Incoming_Call" -> "Incoming"; "_Call" alone -> ""; "Incoming_call" unchanged.
std::string trimCallTypeSuffix(std::string_view callType);

}  // namespace vakor::calls
