/*
 * Answers the audit listing as a JSON page or as a CSV download. Both start from the same
 * AuditFilter, built from the query string by filterFromQuery, and both read the files that
 * app.audit lists newest first. The JSON path asks for one page and maps it with entryJson; the
 * CSV path walks the entries and builds the whole text before answering. Both add a Jalali local
 * time beside the stored one.
 */
#include "settings/audit/audit_handlers.h"

#include <string>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "server/audit/access_audit.h"
#include "server/audit/audit_reader.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/paging.h"
#include "settings/audit/audit_dates.h"

namespace vakor::audit_settings {
namespace {

constexpr web::PageRules kAuditPages{50, 200};
// The CSV is built in memory: it holds at most this many entries, the newest, which at the
// audit's line sizes stays within a few tens of megabytes.
constexpr std::int64_t kMaxCsvEntries = 100'000;
constexpr const char* kCsvName = "access-audit.csv";
// The UTF-8 encoding of U+FEFF; spreadsheet programs use it to recognise UTF-8, which the Persian
// headings and labels need.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
// A filter text longer than any user name, number or call id is cut to this.
constexpr std::size_t kMaxFilterText = 100;

// A missing parameter and a blank one both come back as "", so callers need a single test for "not
// given". Trimming comes before the cut, so leading blanks do not use up the limit.
std::string queryText(const web::Request& req, const char* name) {
    std::string text = trimCopy(req.queryValue(name).value_or(""));
    return text.substr(0, kMaxFilterText);
}

// The filter of the query string, or the text of the 400 answer.
Result<audit::AuditFilter> filterFromQuery(const web::Request& req) {
    audit::AuditFilter filter;
    filter.user = queryText(req, "user");
    filter.call = queryText(req, "call");
    // The pairs point into filter itself, so one loop fills both bounds. An empty text leaves its
    // bound unset, which keeps that side of the range open.
    for (auto [name, target] : {std::pair{"from", &filter.from}, std::pair{"to", &filter.to}}) {
        std::string text = queryText(req, name);
        if (text.empty()) continue;
        auto day = parseFilterDate(text);
        if (!day) return Error{"invalid date"};
        *target = *day;
    }
    // Both bounds are Gregorian by now, so a Jalali and an ISO date compare correctly. Equal days
    // pass: from=1403/01/01 with to=2024-03-20 is a range of one day.
    if (filter.from && filter.to && *filter.from > *filter.to) return Error{"invalid date range"};
    return filter;
}

// An entry whose time gives no instant yields an empty text, so it still appears in the listing
// with its stored time.
std::string jalaliTimeOf(const audit::AccessEntry& entry) {
    auto instant = audit::entryInstant(entry);
    return instant ? localJalaliTime(*instant) : std::string();
}

nlohmann::ordered_json entryJson(const audit::AccessEntry& entry) {
    nlohmann::ordered_json item;
    item["time"] = entry.time;
    item["time_jalali"] = jalaliTimeOf(entry);
    item["user"] = entry.user;
    item["address"] = entry.address;
    item["action"] = entry.action;
    item["call_id"] = entry.callId;
    item["table"] = entry.table;
    item["call_number"] = entry.callNumber;
    // An entry without a row count answers null, which keeps it distinct from a count of 0.
    item["rows"] = entry.rows ? nlohmann::ordered_json(*entry.rows) : nlohmann::ordered_json(nullptr);
    item["search"] = entry.search;
    return item;
}

// The Persian label of a known action. An unknown one gives "", and answerCsv then writes the
// stored action name instead.
const char* actionLabel(const std::string& action) {
    if (action == audit::kActionPlay) return "پخش";
    if (action == audit::kActionDownload) return "دانلود";
    if (action == audit::kActionExport) return "خروجی";
    return "";
}

// The comma goes before a field when the line already holds one. An empty field still writes its
// two quotes, so the line is not empty after it and the columns stay aligned. Inner quotes are
// doubled: a"b becomes "a""b".
void appendCsvField(std::string& line, const std::string& value) {
    if (!line.empty() && line.back() != '\n') line.push_back(',');
    line.push_back('"');
    for (char c : value) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

// The row grows in its own string, so the first field finds it empty and gets no leading comma. A
// line break inside a value stays within its quotes and does not end the row.
void appendCsvRow(std::string& csv, const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& field : fields) appendCsvField(line, field);
    csv.append(line).append("\r\n");
}

void answerCsv(const AppContext& app, const audit::AuditFilter& filter, web::Response& res) {
    std::string csv = kByteOrderMark;
    appendCsvRow(csv, {"زمان", "زمان (UTC)", "کاربر", "نشانی", "عمل", "شماره تماس", "شناسه تماس", "جدول",
                       "تعداد ردیف", "جستجو"});
    std::int64_t count = 0;
    audit::forEachAuditEntry(app.audit->filesNewestFirst(), filter, [&](const audit::AccessEntry& entry) {
        std::string label = actionLabel(entry.action);
        appendCsvRow(csv, {jalaliTimeOf(entry), entry.time, entry.user, entry.address,
                           label.empty() ? entry.action : label, entry.callNumber, entry.callId, entry.table,
                           entry.rows ? std::to_string(*entry.rows) : std::string(), entry.search});
        // The entry is appended before the count is tested, so the entry that brings the count to
        // kMaxCsvEntries is still in the file and the false then ends the walk.
        return ++count < kMaxCsvEntries;
    });
    res.text(200, std::move(csv), "text/csv; charset=utf-8");
    res.setHeader("Content-Disposition", std::string("attachment; filename=\"") + kCsvName + "\"");
    res.setHeader("Cache-Control", "no-store");
}

}  // namespace

void auditListHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto filter = filterFromQuery(req);
    if (!filter) return web::answerBadInput(res, filter.error().message);
    // The filter is checked first, so a bad date answers 400 even when there is no audit. Both
    // paths below dereference app.audit and rely on this test.
    if (!app.audit) return res.jsonError(503, "access audit is not available");
    bool csv = req.queryValue("format") == "csv";
    logWrite(LogLevel::Info, "AUDIT_VIEW | user=%s | format=%s", auth::sessionNick(req).c_str(), csv ? "csv" : "json");
    if (csv) return answerCsv(app, *filter, res);

    web::Page page = web::pageFromQuery(req, kAuditPages);
    auto found = audit::readAuditPage(app.audit->filesNewestFirst(), *filter, page.offset(), page.perPage);
    auto entries = nlohmann::ordered_json::array();
    for (const auto& entry : found.entries) entries.push_back(entryJson(entry));
    nlohmann::ordered_json answer;
    answer["entries"] = std::move(entries);
    answer["total"] = found.total;
    answer["page"] = page.number;
    answer["per_page"] = page.perPage;
    res.json(200, answer);
}

}  // namespace vakor::audit_settings
