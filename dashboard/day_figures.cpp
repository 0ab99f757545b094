/*
 * Files each grouped row of calls under its day, in one of the day's two parts, and adds its tally
 * to that part's maps, from which totals and a range's share are then taken.
 */
#include "dashboard/day_figures.h"

namespace vakor::dashboard {
namespace {

template <typename Key>
void addAll(std::map<Key, Tally>& into, const std::map<Key, Tally>& from) {
    for (const auto& [key, tally] : from) into[key].add(tally);
}

}  // namespace

void DayPart::add(const DayPart& other) {
    addAll(hours, other.hours);
    addAll(types, other.types);
    addAll(channels, other.channels);
    addAll(servers, other.servers);
}

Tally DayPart::total() const {
    Tally sum;
    // Hours serve as the base because addGroup files every group under one; channels and servers
    // can hold fewer calls.
    for (const auto& [hour, tally] : hours) sum.add(tally);
    return sum;
}

// The result may refer to `scratch`, which must then outlive it and not be reused meanwhile.
const DayPart& DayFigures::takenBy(bool lastDayOfRange, DayPart& scratch) const {
    if (lastDayOfRange || overflow.empty()) return within;
    scratch = within;
    scratch.add(overflow);
    return scratch;
}

void addGroup(FigureMap& figures, const CallGroup& group) {
    DayFigures& day = figures[group.day];
    DayPart& part = group.overflow ? day.overflow : day.within;
    part.hours[group.hour].add(group.tally);
    part.types[group.type].add(group.tally);
    if (group.channel) part.channels[*group.channel].add(group.tally);
    if (group.server) part.servers[*group.server].add(group.tally);
}

}  // namespace vakor::dashboard
