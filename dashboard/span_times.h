// Day spans with the time each part was last confirmed: which days have been read, and which
// were checked against the tables and when.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "dashboard/day_figures.h"

namespace vakor::dashboard {

class SpanTimes {
public:
    using Time = std::chrono::steady_clock::time_point;

    // From now on the span carries `time`; what it overlapped keeps its own time outside it.
    void mark(DaySpan span, Time time);
    // The parts of `span`, in order, not marked at `since` or later.
    std::vector<DaySpan> missing(DaySpan span, Time since) const;
    void clear() { spans_.clear(); }

private:
    struct Entry {
        std::int64_t last;
        Time time;
    };
    std::map<std::int64_t, Entry> spans_;  // first day → last day and time; never overlapping
};

}  // namespace vakor::dashboard
