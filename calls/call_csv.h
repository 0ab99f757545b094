// A call list as CSV: the columns of the calls table with the values as the page shows them (the
// Jalali date and time apart, the Persian call type, the duration in words, the channel's name),
// digits left Western so that a spreadsheet can sort and compute, then the Gregorian date-time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "calls/call_record.h"

namespace vakor::calls {

// The header row (with its CRLF), in the page's Persian captions.
std::string callCsvHeader();

// Appends one call's row as the `number`-th of the list.
void appendCallCsvRow(std::string& out, const CallRecord& call, std::int64_t number);

// The Persian name of a call type as the page writes it ("Incoming" -> "ورودی"); a type it does
// not know lower-cased, as the page shows it.
std::string persianCallType(std::string_view callType);

// The names of an export made at `now`, after the local Jalali date and time: the ASCII name
// ("calls-1403-01-05-1430.csv") and the Persian one ("فهرست-تماس-1403-01-05-1430.csv"),
// without a zero-width non-joiner, which browsers replace in a download's name.
struct ExportFileNames {
    std::string ascii, persian;
};
ExportFileNames exportFileNames(std::time_t now);

}  // namespace vakor::calls
