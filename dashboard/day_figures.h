// What the dashboard keeps of the calls of one day: counts and duration sums of the calls
// (each counted once, as the search tells calls apart) by hour, type, channel and recorder
// server. Every figure of the statistics and of the drop alerts is a sum of these.
//
// A day is the first eight digits of the stored start (yyyyMMdd), which is what the range
// conditions compare: a stored start whose time digits pass 235959 (hour 24 or minute 60, found
// only in damaged rows) falls inside a range that goes beyond its day but not inside one that ends
// on it, so such starts are kept apart in `overflow`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vakor::dashboard {

// Whole days by their eight digits yyyyMMdd, both included. Every stored start whose first eight
// digits lie between them belongs to the span, damaged time digits included.
struct DaySpan {
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool empty() const { return last < first; }
    bool operator==(const DaySpan&) const = default;
};

struct Tally {
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;  // NULL durations count as 0

    void add(const Tally& other) {
        calls += other.calls;
        durationSec += other.durationSec;
    }
    bool operator==(const Tally&) const = default;
};

struct DayPart {
    std::map<int, Tally> hours;                         // by the start's hour digits (00-99)
    std::map<std::optional<std::string>, Tally> types;  // NULL type as nullopt
    std::map<std::int64_t, Tally> channels;             // calls without a channel left out
    std::map<std::int64_t, Tally> servers;              // calls without a server left out

    bool empty() const { return hours.empty(); }
    void add(const DayPart& other);
    Tally total() const;
    bool operator==(const DayPart&) const = default;
};

struct DayFigures {
    DayPart within;    // starts at most yyyyMMdd235959
    DayPart overflow;  // starts after yyyyMMdd235959 with the same eight digits
    bool operator==(const DayFigures&) const = default;

    // The calls a range takes of this day: all of them, or only `within` on the range's last day,
    // whose condition ends at yyyyMMdd235959. `scratch` holds the sum when both parts count.
    const DayPart& takenBy(bool lastDayOfRange, DayPart& scratch) const;
};

// Days by their eight digits. Days without calls are absent.
using FigureMap = std::map<std::int64_t, DayFigures>;

// One grouped row of calls: the stored start's day and time digits, and the call's attributes.
struct CallGroup {
    std::int64_t day = 0;
    bool overflow = false;
    int hour = 0;
    std::optional<std::string> type;
    std::optional<std::int64_t> channel;
    std::optional<std::int64_t> server;
    Tally tally;
};

void addGroup(FigureMap& figures, const CallGroup& group);

}  // namespace vakor::dashboard
