// Rows as the dashboard's statements give them, before the answer is made from them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/day_figures.h"

namespace vakor::dashboard {

// One row of OfflineRecordServers.
struct RecorderServerRow {
    std::optional<std::int64_t> id;
    std::string name;  // NULL as empty, untrimmed
};

struct KeyedTally {
    std::string key;
    Tally tally;
};

struct ChannelTally {
    std::int64_t id = 0;
    Tally tally;
};

struct ServerTally {
    std::optional<std::int64_t> id;
    std::string name;  // as stored
    Tally tally;
};

// What the statistics statements give for a range. A list whose statement failed is nullopt.
struct StatisticsRows {
    std::map<std::string, Tally> series;                // by bucket key, as the database cut them
    std::optional<std::vector<KeyedTally>> types;       // 'Unknown' for NULL; most calls first
    std::optional<std::vector<ChannelTally>> channels;  // most calls first
    std::optional<std::vector<ServerTally>> servers;    // every server row, most calls first
    std::optional<std::vector<KeyedTally>> days;        // yyyyMMdd, for the weekdays
};

// Calls of one channel on one day, as the alerts statement gives them.
struct ChannelDayRow {
    std::int64_t channel = 0;
    std::string day;  // yyyyMMdd as cut from the stored start
    std::int64_t calls = 0;
};

}  // namespace vakor::dashboard
