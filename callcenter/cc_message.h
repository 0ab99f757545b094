// One call-center message as the call-center APIs answer it, read from a row of any message
// table by column name, so one reader serves every select list that uses the table's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/value_helpers.h"

namespace vakor::callcenter {

// NULL rules: a NULL text, and a NULL integer kept as text, give ""; a NULL integer kept as a
// number gives 0; a NULL flag gives false; only phonebookId keeps NULL (JSON null).
struct CallCenterMessage {
    std::string phoneBookName;
    std::string messageId;  // decimal
    std::string co;         // the exchange line
    std::string rawMessage;
    std::int64_t status = 0;
    std::string startDate;  // yyyyMMdd
    std::string startTime;  // HHmmss, brought to six digits
    std::string ext;
    std::int64_t direction = 0;  // 0 incoming, 1 outgoing
    std::string callNumber;
    std::string callerId;
    std::int64_t ring = 0;
    std::int64_t duration = 0;  // seconds
    bool isInternal = false;
    bool isTransfer = false;
    bool isNotAnswer = false;
    std::string relatedId;  // decimal
    std::string callId;     // GUID text
    std::string pals;       // decimal
    std::string comment;
    db::NullInt64 phonebookId;
};

// The record's keys in their fixed order.
nlohmann::ordered_json toJson(const CallCenterMessage& message);

// A stored start time of one to five digits gains leading zeros up to six ("5" -> "000005"); any
// other text comes back unchanged.
std::string padStartTime(std::string digits);

// Reads row `index` into `message`. A value that does not fit its field is the error, and the
// message is then left as it was.
Status scanCCRow(const db::Rows& rows, std::size_t index, CallCenterMessage& message);

struct ScannedMessages {
    std::vector<CallCenterMessage> messages;
    std::int64_t dropped = 0;          // rows that did not scan
    std::optional<Error> firstError;   // the first of their errors
};

// Every row of `rows`, skipping those that do not scan; room for `perPage` messages is made up
// front.
ScannedMessages scanCCMessages(const db::Rows& rows, std::int64_t perPage);

}  // namespace vakor::callcenter
