/*
 * Converts between DateTime and text such as "2024-02-29 13:05:00.25". The parser moves one
 * position through the text from left to right, and checks the ranges once all fields are read.
 * The time, its seconds and their fraction may be left out, but only from the end; leftover
 * characters make the whole text invalid.
 */
#include "server/db/date_time_text.h"

#include <cstdio>

namespace vakor::db {
namespace {

constexpr int kMaxFractionDigits = 9;

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `pos`; advances `pos` past them.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // `pos` moves only on success, though `value` may already have been changed by a failed read.
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<DateTime> parseDateTimeText(std::string_view text) {
    DateTime value;
    std::size_t pos = 0;
    if (!readDigits(text, pos, 4, value.year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, value.month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, value.day)) {
        return std::nullopt;
    }
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        ++pos;
        if (!readDigits(text, pos, 2, value.hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, value.minute)) {
            return std::nullopt;
        }
        if (pos < text.size()) {
            if (!expect(text, pos, ':') || !readDigits(text, pos, 2, value.second)) return std::nullopt;
        }
        if (pos < text.size()) {
            if (!expect(text, pos, '.')) return std::nullopt;
            int digits = 0;
            int nanos = 0;
            // Stops after nine digits, so `nanos` stays within an int; a tenth digit is left over
            // and fails the end check below.
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < kMaxFractionDigits) {
                nanos = nanos * 10 + (text[pos] - '0');
                ++pos;
                ++digits;
            }
            if (digits == 0 || pos != text.size()) return std::nullopt;
            // Scales the digits read to nanoseconds: ".25" gives 25, then seven zeros make it
            // 250000000.
            for (int i = digits; i < kMaxFractionDigits; ++i) nanos *= 10;
            value.nanosecond = nanos;
        }
    }
    // The month is tested before daysInMonth uses it. 2023-02-29 is refused here, as is a second
    // of 60.
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1 ||
        value.day > daysInMonth(value.year, value.month) || value.hour > 23 || value.minute > 59 || value.second > 59) {
        return std::nullopt;
    }
    return value;
}

std::string formatDateTimeText(const DateTime& value, bool withFraction) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.year, value.month, value.day, value.hour,
                  value.minute, value.second);
    std::string text = buffer;
    if (withFraction && value.nanosecond > 0) {
        // Padding to nine digits keeps leading zeros: 250000000 becomes ".25" once its trailing
        // zeros are removed, and 5 becomes ".000000005".
        std::snprintf(buffer, sizeof buffer, ".%09d", value.nanosecond);
        std::string fraction = buffer;
        while (fraction.back() == '0') fraction.pop_back();
        text += fraction;
    }
    return text;
}

}  // namespace vakor::db
