/*
 * Turns database rows of call-center messages into records, and records into JSON with a fixed key
 * order. A row first lands in a holding struct that can still tell NULL from a stored value; the
 * record is then built from it, with NULL replaced by each field's default. The caller's record is
 * assigned last, so a failed row never leaves it half filled. The batch reader runs the same path
 * for each row and turns failures into a count and a first error, so one bad row does not cost the
 * whole page.
 */
#include "callcenter/cc_message.h"

#include <algorithm>

#include "server/db/column_scan.h"

namespace vakor::callcenter {
namespace {

constexpr std::size_t kStartTimeDigits = 6;

// The row's values before they become the record: every column NULL-aware.
struct RawRow {
    std::string phoneBookName, co, rawMessage, ext, callNumber, callerId, comment;
    db::Value callId;
    // Optional keeps NULL apart from a stored 0: a MessageID of 0 must come out as "0", a NULL one
    // as "".
    std::optional<std::int64_t> messageId, status, startDate, startTime, direction, ring, duration, relatedId, pals;
    bool isInternal = false, isTransfer = false, isNotAnswer = false;
    db::NullInt64 phonebookId;
};

// A text column where NULL reads as "".
db::RowScanner& nullableText(db::RowScanner& scanner, const char* column, std::string& into) {
    // The lambda holds a reference to the target string, so that string must still be alive when
    // the scanner runs, not just while the column is bound.
    return scanner.custom(column, [&into](const db::Value& value) -> Status {
        if (db::isNull(value)) {
            into.clear();
            return {};
        }
        auto text = db::scanText(value);
        if (!text) return text.error();
        into = std::move(*text);
        return {};
    });
}

std::string decimalOrEmpty(const std::optional<std::int64_t>& number) {
    return number ? std::to_string(*number) : std::string();
}

}  // namespace

// ordered_json writes keys in the order they were first assigned, so moving a line here changes
// the output text.
nlohmann::ordered_json toJson(const CallCenterMessage& m) {
    nlohmann::ordered_json json;
    json["phonebook_name"] = m.phoneBookName;
    json["message_id"] = m.messageId;
    json["co"] = m.co;
    json["raw_message"] = m.rawMessage;
    json["status"] = m.status;
    json["start_date"] = m.startDate;
    json["start_time"] = m.startTime;
    json["ext"] = m.ext;
    json["direction"] = m.direction;
    json["call_number"] = m.callNumber;
    json["caller_id"] = m.callerId;
    json["ring"] = m.ring;
    json["duration"] = m.duration;
    json["is_internal"] = m.isInternal;
    json["is_transfer"] = m.isTransfer;
    json["is_not_answer"] = m.isNotAnswer;
    json["related_id"] = m.relatedId;
    json["call_id"] = m.callId;
    json["pals"] = m.pals;
    json["comment"] = m.comment;
    json["phonebook_id"] = m.phonebookId;
    return json;
}

std::string padStartTime(std::string digits) {
    // all_of is true for an empty range, so without the emptiness check a NULL start time, "" by
    // now, would be padded to "000000".
    bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The size check also guards the subtraction: for seven digits 6 - 7 would wrap to a huge
    // unsigned count. "83005" gets one zero and becomes "083005".
    if (allDigits && digits.size() < kStartTimeDigits) digits.insert(0, kStartTimeDigits - digits.size(), '0');
    return digits;
}

Status scanCCRow(const db::Rows& rows, std::size_t index, CallCenterMessage& message) {
    RawRow raw;
    // The calls below only bind columns to fields of raw; no value is read until scan gets the
    // rows. raw is declared before the scanner, so it outlives the references held by the
    // bindings.
    db::RowScanner scanner;
    nullableText(scanner, "PhoneBookname", raw.phoneBookName);
    nullableText(scanner, "Co", raw.co);
    nullableText(scanner, "RawMessage", raw.rawMessage);
    nullableText(scanner, "Ext", raw.ext);
    nullableText(scanner, "CallNumber", raw.callNumber);
    nullableText(scanner, "CallerID", raw.callerId);
    nullableText(scanner, "Comment", raw.comment);
    scanner.value("CallId", raw.callId)
        .nullableInt("MessageID", raw.messageId)
        .nullableInt("Status", raw.status)
        .nullableInt("StartDate", raw.startDate)
        .nullableInt("StartTime", raw.startTime)
        .nullableInt("Direction", raw.direction)
        .nullableInt("Ring", raw.ring)
        .nullableInt("Duration", raw.duration)
        .nullableInt("RelatedID", raw.relatedId)
        .nullableInt("Pals", raw.pals)
        .flag("IsInternal", raw.isInternal)
        .flag("IsTransfer", raw.isTransfer)
        .flag("IsNotAnswer", raw.isNotAnswer)
        .custom("PhonebookId", [&raw](const db::Value& value) -> Status {
            auto id = db::NullInt64::scan(value);
            if (!id) return id.error();
            raw.phonebookId = *id;
            return {};
        });
    // Leaving here drops the partly filled raw, and message has not been touched yet.
    if (auto scanned = scanner.scan(rows, index); !scanned) return scanned.error();

    CallCenterMessage built;
    built.phoneBookName = std::move(raw.phoneBookName);
    built.messageId = decimalOrEmpty(raw.messageId);
    built.co = std::move(raw.co);
    built.rawMessage = std::move(raw.rawMessage);
    // For fields kept as numbers NULL and a stored 0 become the same value from here on.
    built.status = raw.status.value_or(0);
    built.startDate = decimalOrEmpty(raw.startDate);
    // Padding works on the decimal text, so 83005 gives "083005", while NULL gives "" and stays
    // that way.
    built.startTime = padStartTime(decimalOrEmpty(raw.startTime));
    built.ext = std::move(raw.ext);
    built.direction = raw.direction.value_or(0);
    built.callNumber = std::move(raw.callNumber);
    built.callerId = std::move(raw.callerId);
    built.ring = raw.ring.value_or(0);
    built.duration = raw.duration.value_or(0);
    built.isInternal = raw.isInternal;
    built.isTransfer = raw.isTransfer;
    built.isNotAnswer = raw.isNotAnswer;
    built.relatedId = decimalOrEmpty(raw.relatedId);
    built.callId = db::guidFromValue(raw.callId);
    built.pals = decimalOrEmpty(raw.pals);
    built.comment = std::move(raw.comment);
    built.phonebookId = raw.phonebookId;
    message = std::move(built);
    return {};
}

ScannedMessages scanCCMessages(const db::Rows& rows, std::int64_t perPage) {
    ScannedMessages scanned;
    // A negative perPage cast to size_t would become an enormous reservation, hence the clamp to
    // 0. The value only sizes the buffer: rows beyond perPage are still read.
    scanned.messages.reserve(static_cast<std::size_t>(std::max<std::int64_t>(perPage, 0)));
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        CallCenterMessage message;
        if (auto status = scanCCRow(rows, i, message); !status) {
            ++scanned.dropped;
            // Later errors are only counted, so the error reported belongs to the lowest failing
            // row index.
            if (!scanned.firstError) scanned.firstError = status.error();
            continue;
        }
        scanned.messages.push_back(std::move(message));
    }
    return scanned;
}

}  // namespace vakor::callcenter
