/*
 * Writes the SELECT that reads a call table under fixed column names, and turns the resulting rows
 * into CallRecords and their JSON. callRowSelect puts startTimeExpression into callColumnsSelect;
 * the aliases written there are the names readCallRow binds, so both sides must change together.
 * scanCallRows fetches the channel names once and passes each row to scanCallRow, which reads a
 * CallRow first and then derives the record's texts from it.
 */
#include "calls/call_record.h"

#include <functional>
#include <optional>
#include <utility>

#include "calls/jalali.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/date_time_text.h"
#include "server/db/statement.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

constexpr std::string_view kCallTypeSuffix = "_Call";
// The stored starts that have the fourteen digits of yyyyMMddHHmmss.
constexpr std::int64_t kFirstFourteenDigits = 10000000000000;
constexpr std::int64_t kLastFourteenDigits = 99999999999999;

// The values of one row, read by column name before they become a record.
struct CallRow {
    std::string tbl, dialedNumber, callerId, callType, callId, phonebookName;
    std::optional<std::int64_t> cardId, channelId;
    bool played = false;
    db::Value callDateTime, durationSec;
};

// Binds each column to its place by exact, case-sensitive name, as the call row names them.
Status readCallRow(const db::Rows& rows, std::size_t index, CallRow& row, std::int64_t* total) {
    // These calls register targets inside row; the values arrive in scan below, so row has to
    // outlive the scanner. A text target refuses NULL, so the SELECT wraps columns such as
    // CallType in ISNULL. CallID has no such wrapper, and a NULL there fails the row.
    db::RowScanner scanner;
    scanner.text("tbl", row.tbl)
        .text("DialedNumber", row.dialedNumber)
        .text("CallerID", row.callerId)
        .text("CallType", row.callType)
        .text("CallID", row.callId)
        .text("PhoneBookName", row.phonebookName)
        .nullableInt("CardID", row.cardId)
        .nullableInt("ChannelID", row.channelId)
        .flag("Played", row.played)
        .value("CallDateTime", row.callDateTime)
        .value("DurationSec", row.durationSec);
    if (total != nullptr) {
        scanner.custom("TotalCnt", [total](const db::Value& value) -> Status {
            *total = db::toInt(value);
            return {};
        });
    }
    return scanner.scan(rows, index);
}

}  // namespace

nlohmann::ordered_json toJson(const CallRecord& call) {
    nlohmann::ordered_json json;
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the answer.
    json["table"] = call.table;
    json["call_datetime"] = call.callDatetime;
    json["call_datetime_jalali"] = call.callDatetimeJalali;
    json["duration_sec"] = call.durationSec;
    json["duration_fmt"] = call.durationFmt;
    json["dialed_number"] = call.dialedNumber;
    json["caller_id"] = call.callerId;
    json["call_type"] = call.callType;
    json["card_id"] = call.cardId;
    json["channel_id"] = call.channelId;
    json["channel_name"] = call.channelName;
    json["call_id"] = call.callId;
    json["played"] = call.played;
    json["phonebook_name"] = call.phonebookName;
    return json;
}

nlohmann::ordered_json callsJson(const std::vector<CallRecord>& calls) {
    // An empty listing prints as [] this way; a default-constructed json would print null.
    auto list = nlohmann::ordered_json::array();
    for (const auto& call : calls) list.push_back(toJson(call));
    return list;
}

std::string startTimeExpression(std::string_view column) {
    // The stored start is the number yyyyMMddHHmmss; its digits become YYYY-MM-DD HH:MM:SS and
    // then a date-time value. A call whose start is NULL, has not fourteen digits, or whose
    // digits are no date and time (month 13) is still listed, with no start time: only a
    // fourteen-digit number is spelled out, and TRY_CAST answers NULL for the rest.
    const std::string col(column);
    // The CASE has no ELSE, so a start outside the range, such as 0, becomes NULL here.
    const std::string source = "CAST(CASE WHEN " + col + " BETWEEN " + std::to_string(kFirstFourteenDigits) + " AND " +
                               std::to_string(kLastFourteenDigits) + " THEN " + col + " END AS VARCHAR(20))";
    // The bracket stays open: each use below adds start, length and the closing one. For
    // 20240320140509, "1, 4" cuts out 2024 and "9, 2" cuts out 14.
    const std::string digits = "SUBSTRING(" + source + ", ";
    // CONCAT reads NULL as empty text, so a start outside the range gives "-- ::", which TRY_CAST
    // turns into NULL.
    return "TRY_CAST(CONCAT(" + digits + "1, 4), '-', " + digits + "5, 2), '-', " + digits + "7, 2), ' ', " + digits +
           "9, 2), ':', " + digits + "11, 2), ':', " + digits + "13, 2)) AS DATETIME2)";
}

std::string callRowSelect(std::string_view table) {
    return callColumnsSelect(table, startTimeExpression("GregorianStartSaveDateTime") + " AS CallDateTime");
}

std::string callColumnsSelect(std::string_view table, std::string_view startColumn) {
    // startColumn is pasted in as written, so it must bring its own alias.
    std::string sql = "SELECT " + db::textLiteral(table) + " AS tbl, " + std::string(startColumn) + ", ";
    sql += "Duration AS DurationSec, ISNULL(CallNumbers, '') AS DialedNumber, ISNULL(CallerID, '') AS CallerID, ";
    // A call without a call type is listed with the empty one, so it can be found and played.
    sql += "ISNULL(CallType, '') AS CallType, CardID, ChannelID, CallID, ISNULL(Played, 0) AS Played, ";
    sql += "ISNULL(PhoneBookName, '') AS PhoneBookName FROM " + db::bracketName(table);
    return sql;
}

Status scanCallRow(const db::Rows& rows, std::size_t index, const ChannelNameMap& channelNames, CallRecord& call,
                   std::int64_t* total) {
    CallRow row;
    // Reading comes before the first write to call, so a failed row leaves the caller's record as
    // it was.
    if (auto status = readCallRow(rows, index, row, total); !status) return status;

    // Clears a reused record: channelName is assigned only when the lookup finds a name and would
    // otherwise keep the previous row's.
    call = CallRecord{};
    call.table = row.tbl;
    call.durationSec = db::toInt(row.durationSec);
    call.durationFmt = fmtDuration(call.durationSec);
    call.dialedNumber = row.dialedNumber;
    call.callerId = row.callerId;
    call.callType = trimCallTypeSuffix(row.callType);
    if (row.channelId) {
        if (auto name = channelNames.find(*row.channelId); name != channelNames.end()) call.channelName = name->second;
    }
    call.callDatetime = formatDateTime(row.callDateTime);
    call.callDatetimeJalali = gregorianToJalali(call.callDatetime);
    call.cardId = std::to_string(row.cardId.value_or(0));
    call.channelId = std::to_string(row.channelId.value_or(0));
    call.callId = db::guidFromString(row.callId);
    call.played = row.played;
    call.phonebookName = row.phonebookName;
    return {};
}

std::vector<CallRecord> scanCallRows(db::Execer& db, const db::Rows& rows, ChannelNameCache& names,
                                     std::int64_t* total) {
    std::vector<CallRecord> calls;
    // An empty result needs no channel names. total stays untouched then, so the caller must give
    // it a starting value.
    if (rows.rows.empty()) return calls;
    auto channelNames = names.get(db);
    calls.reserve(rows.rows.size());
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        CallRecord call;
        if (scanCallRow(rows, i, *channelNames, call, total)) calls.push_back(std::move(call));
    }
    return calls;
}

std::string formatDateTime(const db::Value& value) {
    if (db::isNull(value)) return "";
    if (const auto* dateTime = std::get_if<db::DateTime>(&value)) return db::formatDateTimeText(*dateTime, false);
    if (const auto* text = std::get_if<std::string>(&value)) return normalizeDateTimeString(*text);
    if (const auto* bytes = std::get_if<db::Bytes>(&value)) return normalizeDateTimeString(bytes->data);
    return db::toString(value);
}

std::string normalizeDateTimeString(std::string_view text) {
    std::string result = trimCopy(text);
    // Only the first T is looked at. In "2024-03-20 14:05:09 +0000 UTC" that is the T of UTC, and
    // the zone cut below removes it anyway.
    if (auto t = result.find('T'); t != std::string::npos && t != 0 && t != result.size() - 1) result[t] = ' ';
    // The zone is found by a space before its plus sign. With two spaces there, the cut starts at
    // the second, and the loop drops the first.
    if (auto zone = result.rfind(" +"); zone != std::string::npos && zone != 0) {
        result.erase(zone);
        while (!result.empty() && result.back() == ' ') result.pop_back();
    }
    return result;
}

std::string fmtDuration(std::int64_t seconds) {
    if (seconds <= 0) return "0 ثانیه";
    if (seconds >= 60) return std::to_string(seconds / 60) + " دقیقه " + std::to_string(seconds % 60) + " ثانیه";
    return std::to_string(seconds) + " ثانیه";
}

std::string trimCallTypeSuffix(std::string_view callType) {
    // One suffix is removed, not a run of them: "A_Call_Call" gives "A_Call".
    if (callType.size() >= kCallTypeSuffix.size() && endsWith(callType, kCallTypeSuffix)) {
        callType.remove_suffix(kCallTypeSuffix.size());
    }
    return std::string(callType);
}

}  // namespace vakor::calls
