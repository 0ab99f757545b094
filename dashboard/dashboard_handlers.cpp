// The dashboard's routes: read the request, run the shared computation, log, answer.
#include "dashboard/dashboard_handlers.h"

#include <string>
#include <utility>

#include "calls/channel_names.h"
#include "dashboard/dashboard_answers.h"
#include "dashboard/dashboard_dates.h"
#include "dashboard/figure_keeper.h"
#include "dashboard/heavy_reads.h"
#include "server/core/log.h"
#include "server/web/answers.h"

namespace vakor::dashboard {
namespace {

constexpr std::string_view kBadRange = "محدوده تاریخ معتبر نیست (فرمت: YYYY-MM-DD)";
constexpr std::string_view kRangeTooLong = "محدوده انتخابی بیش از ۵ سال است";

// A failure without a tag goes out as a JSON error with its own message; one with a tag goes
// through web::answerFailure with its level. This runs once per request, outside the shared
// computation, so the log line is written for each request answered.
void answer(const ComputedAnswer& computed, web::Response& res) {
    if (computed.failure) {
        const auto& failure = *computed.failure;
        if (failure.tag.empty()) return res.jsonError(failure.status, failure.cause.message);
        return web::answerFailure(res, failure.status, failure.level, failure.tag, failure.cause);
    }
    if (!computed.logLine.empty()) logLine(computed.level, computed.logLine);
    res.json(200, computed.body);
}

}  // namespace

void dashboardHandler(const AppContext& app, web::Request& req, web::Response& res) {
    std::string askedFrom = req.queryValue("from").value_or("");
    std::string askedTo = req.queryValue("to").value_or("");
    auto from = parseDashboardDate(askedFrom);
    auto to = parseDashboardDate(askedTo);
    if (!from || !to) return web::answerBadInput(res, kBadRange);
    // Reversed dates are put in order before the span is measured. The asked texts are not
    // swapped, so the answer can echo them as they came.
    if (*to < *from) std::swap(from, to);
    if (spanDays(*from, *to) > kMaxSpanDays) return web::answerBadInput(res, kRangeTooLong);

    StatisticsRequest request{*from, *to, askedFrom, askedTo, localToday()};
    // The key holds the asked texts because the answer depends on them, and its prefix keeps
    // statistics apart from alerts. The lambda refers to locals, so it must not outlive this call.
    auto computed = processHeavyReads().run("statistics|" + askedFrom + "|" + askedTo, [&] {
        return computeStatistics(*app.db, request, processFigureKeeper(), calls::processChannelNames());
    });
    answer(computed, res);
}

void dashboardAlertsHandler(const AppContext& app, web::Request&, web::Response& res) {
    // Read once, so that the key and the computation agree on the day.
    CivilDate today = localToday();
    auto computed = processHeavyReads().run("alerts|" + isoDate(today), [&] {
        return computeAlerts(*app.db, today, processFigureKeeper(), calls::processChannelNames());
    });
    answer(computed, res);
}

}  // namespace vakor::dashboard
