// The two computations behind the dashboard's routes, from the call tables to the answer: the
// statistics of a settled range and the channel drop alerts of a day. Each gives the answer and
// the log line, so that requests sharing one computation each answer and log alike.
#pragma once

#include <string>

#include "calls/channel_names.h"
#include "dashboard/figure_keeper.h"
#include "dashboard/heavy_reads.h"
#include "server/core/civil_date.h"
#include "server/db/database.h"

namespace vakor::dashboard {

struct StatisticsRequest {
    CivilDate from, to;                // settled: from ≤ to, span within the limit
    std::string askedFrom, askedTo;    // as the request gave them, for the answer without tables
    CivilDate today;
};

ComputedAnswer computeStatistics(db::Execer& db, const StatisticsRequest& request, FigureKeeper& keeper,
                                 calls::ChannelNameCache& names);

ComputedAnswer computeAlerts(db::Execer& db, CivilDate today, FigureKeeper& keeper, calls::ChannelNameCache& names);

}  // namespace vakor::dashboard
