/*
 * Keeps disjoint day spans in a map by first day, each with one time; mark cuts existing spans to
 * make room, and missing walks them for gaps.
 */
#include "dashboard/span_times.h"

namespace vakor::dashboard {

void SpanTimes::mark(DaySpan span, Time time) {
    if (span.empty()) return;
    auto it = spans_.upper_bound(span.first);
    // The span before may start earlier and still reach into this one.
    if (it != spans_.begin()) --it;
    while (it != spans_.end() && it->first <= span.last) {
        std::int64_t first = it->first;
        Entry entry = it->second;
        if (entry.last < span.first) {
            ++it;
            continue;
        }
        it = spans_.erase(it);
        // Marking 20240110-20240115 inside 20240101-20240131 leaves 20240101-20240109 and
        // 20240116-20240131 with the old time.
        if (first < span.first) spans_[first] = Entry{span.first - 1, entry.time};
        if (entry.last > span.last) spans_[span.last + 1] = Entry{entry.last, entry.time};
    }
    spans_[span.first] = Entry{span.last, time};
}

std::vector<DaySpan> SpanTimes::missing(DaySpan span, Time since) const {
    std::vector<DaySpan> gaps;
    if (span.empty()) return gaps;
    std::int64_t next = span.first;
    auto it = spans_.upper_bound(span.first);
    if (it != spans_.begin()) --it;
    for (; it != spans_.end() && it->first <= span.last && next <= span.last; ++it) {
        // A mark that is too old is passed over without moving `next`, so its days join the
        // unmarked ones around it in one gap.
        if (it->second.last < next || it->second.time < since) continue;
        if (it->first > next) {
            if (!gaps.empty() && gaps.back().last + 1 == next) gaps.back().last = it->first - 1;
            else gaps.push_back({next, it->first - 1});
        }
        next = it->second.last + 1;
    }
    if (next <= span.last) {
        if (!gaps.empty() && gaps.back().last + 1 == next) gaps.back().last = span.last;
        else gaps.push_back({next, span.last});
    }
    return gaps;
}

}  // namespace vakor::dashboard
