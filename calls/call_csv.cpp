/*
 * Turns call records into the CSV text of an export and names its download. The header and the
 * rows both go through appendCsvRow, so their eleven columns must stay in the same order. No state
 * is kept between calls: the caller owns the output string and supplies the row number.
 */
#include "calls/call_csv.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "calls/jalali.h"
#include "server/core/csv.h"
#include "server/core/strings.h"
#include "server/platform/process.h"

namespace vakor::calls {
namespace {

struct TypeName {
    std::string_view key;
    std::string_view persian;
};

constexpr std::array<TypeName, 6> kTypeNames = {{
    {"incoming", "ورودی"},
    {"outgoing", "خروجی"},
    {"missed", "بیپاسخ"},
    {"incoming_missed", "ورودی بیپاسخ"},
    {"outgoing_missed", "خروجی بیپاسخ"},
    {"voice", "گفتگو"},
}};

constexpr std::string_view kPlayedMark = "✓";
constexpr std::string_view kChannelWord = "کانال";

}  // namespace

std::string persianCallType(std::string_view callType) {
    // The keys are bare and lower-case, so " Incoming " must become "incoming" and "Voice_Call"
    // must become "voice" before the lookup.
    std::string key = asciiLower(trimCallTypeSuffix(trimCopy(callType)));
    for (const auto& name : kTypeNames) {
        if (name.key == key) return std::string(name.persian);
    }
    return key;
}

std::string callCsvHeader() {
    std::string out;
    appendCsvRow(out, {"#", "تاریخ", "ساعت", "مدت", "شماره تماس", "شناسه تماسگیرنده", "نوع تماس", "نام کانال", "نام",
                       "پخش شده", "تاریخ و ساعت میلادی"});
    return out;
}

void appendCallCsvRow(std::string& out, const CallRecord& call, std::int64_t number) {
    // The page shows the Jalali date and time, or the stored text when it reads as no date.
    const std::string& when = call.callDatetimeJalali.empty() ? call.callDatetime : call.callDatetimeJalali;
    // Without a space, npos makes the whole text the date and leaves the time empty; an empty text
    // leaves both empty.
    std::string::size_type space = when.find(' ');
    std::string date = when.substr(0, space);
    std::string time = space == std::string::npos ? "" : when.substr(space + 1);
    // "14:05:09.250" is cut to "14:05:09"; without a point, npos keeps the time whole.
    time = time.substr(0, time.find('.'));
    std::string channel = call.channelName.empty() ? std::string(kChannelWord) + " " + call.channelId : call.channelName;
    appendCsvRow(out, {std::to_string(number), date, time, call.durationFmt, call.dialedNumber, call.callerId,
                       persianCallType(call.callType), channel, call.phonebookName,
                       call.played ? std::string(kPlayedMark) : std::string(), call.callDatetime});
}

ExportFileNames exportFileNames(std::time_t now) {
    std::tm local = platform::localTime(now);
    // std::tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    JalaliDate date = toJalali(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Even the widest values fit: three 20-character numbers, two of 11, three dashes and the
    // terminator take 86 bytes.
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04lld-%02lld-%02lld-%02d%02d", static_cast<long long>(date.year),
                  static_cast<long long>(date.month), static_cast<long long>(date.day), local.tm_hour, local.tm_min);
    return {"calls-" + std::string(stamp) + ".csv", "فهرست-تماس-" + std::string(stamp) + ".csv"};
}

}  // namespace vakor::calls
