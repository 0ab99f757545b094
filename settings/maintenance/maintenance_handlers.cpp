// The maintenance routes. Each handler reads its input, checks it in the documented order, calls
// the store, logs the change with the acting administrator and answers.
#include "settings/maintenance/maintenance_handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "callcenter/callcenter_store.h"
#include "calls/call_tables.h"
#include "recordings/settings_cache.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/kept_totals.h"
#include "server/db/value_helpers.h"
#include "server/web/int_query.h"
#include "server/web/json_body.h"
#include "server/web/paging.h"
#include "settings/maintenance/browse_values.h"
#include "settings/maintenance/maintenance_store.h"

namespace vakor::maintenance {
namespace {

constexpr std::string_view kMalformed = "بدشکل داده ورودی";
constexpr std::string_view kUnknownAction = "عملیات ناشناخته است";
constexpr std::string_view kNotConfirmed = "این عملیات نیازمند تأیید صریح است";
constexpr std::string_view kNoCallCenterTable = "جدول مرکز تماس معتبر انتخاب نشده است";
constexpr std::string_view kNoCallTable = "جدول مکالمات معتبر انتخاب نشده است";
constexpr std::string_view kTableNotAllowed = "نام جدول مجاز نیست";
constexpr std::string_view kTableMissing = "جدول در این دیتابیس یافت نشد";
constexpr std::string_view kCacheMissing = "جدول VF_VFCache در این دیتابیس یافت نشد";
constexpr std::string_view kPathsInvalid = "مقدار قدیم و جدید باید متفاوت و غیرخالی باشند";
constexpr std::string_view kPathTableMissing = "جدول OfflinePath در این دیتابیس یافت نشد";
constexpr std::string_view kChannelTableMissing = "جدول کانالها در این دیتابیس یافت نشد";

// These names serve the existence checks. The statements in the store spell the same tables in
// their own text, so a changed name has to change in both places.
constexpr std::string_view kCacheTable = "VF_VFCache";
constexpr std::string_view kPathTable = "OfflinePath";
constexpr std::string_view kChannelTable = "OfflineChannel";

// Browse pages: 50 rows unless 1 to 200 are asked for.
constexpr std::int64_t kDefaultPerPage = 50;
constexpr std::int64_t kMaxPerPage = 200;

// DBAActionResponse.
nlohmann::ordered_json actionAnswer(bool ok, std::string_view error, std::int64_t affected, std::string_view message) {
    // The error and message members are left out when empty, but affected is sent even when it is
    // 0. The ordered JSON type keeps the members in the order they are set here.
    nlohmann::ordered_json answer;
    answer["ok"] = ok;
    if (!error.empty()) answer["error"] = error;
    answer["affected"] = affected;
    if (!message.empty()) answer["message"] = message;
    return answer;
}

// Refusals report 0 rows whatever the status, so a caller can read affected without looking at ok
// first.
void refuseAction(web::Response& res, int status, std::string_view error) {
    res.json(status, actionAnswer(false, error, 0, ""));
}

// DBABrowseResponse with every member but the error at its zero value.
void refuseBrowse(web::Response& res, int status, std::string_view error) {
    nlohmann::ordered_json answer;
    answer["ok"] = false;
    answer["error"] = error;
    answer["columns"] = nullptr;
    answer["rows"] = nullptr;
    answer["total"] = 0;
    answer["page"] = 0;
    answer["per_page"] = 0;
    res.json(status, answer);
}

// A discovered list as the tables answer carries it: null when there is none, [] when the
// discovery failed.
nlohmann::ordered_json tableList(const Result<std::vector<std::string>>& tables) {
    if (!tables) return nlohmann::ordered_json::array();
    // The list starts as null and turns into an array at the first push_back, so an empty
    // discovery stays null. Starting with an array would erase the difference from having no
    // tables.
    nlohmann::ordered_json list = nullptr;
    for (const auto& table : *tables) list.push_back(table);
    return list;
}

std::string countText(std::int64_t count) { return std::to_string(count) + " سطر"; }

// The members are as sent: the table name is neither trimmed nor checked until the handler does
// so.
struct ResetRequest {
    std::string action;
    std::string table;
    bool confirm = false;
};

// The body as the reset request: an object whose members, when sent, have their types (null
// counts as left out). nullopt when it does not bind.
std::optional<ResetRequest> readResetRequest(const web::Request& req) {
    auto body = web::readJsonObject(req, web::NullBody::EmptyObject);
    if (!body) return std::nullopt;
    auto action = web::textMember(*body, "action").valueOr("");
    auto table = web::textMember(*body, "table").valueOr("");
    auto confirm = web::boolMember(*body, "confirm").valueOr(false);
    // Each of the three fails on a member of the wrong type, not on one left out. An empty object
    // therefore binds as action "", table "" and confirm false, and is refused later as an unknown
    // action.
    if (!action || !table || !confirm) return std::nullopt;
    return ResetRequest{*action, *table, *confirm};
}

// The table a reset works on, or the refusal's message.
Result<std::optional<db::TableName>> resetTable(const ResetAction& action, std::string_view table) {
    // The outer Result carries a refusal and the inner optional says whether a table is needed at
    // all. For an action without a table the sent name is ignored, not refused. Each other kind
    // has its own pattern: "CallCenterMessage_1" suits ccdecoder but is refused for fax, and the
    // bare "OfflineCallInfo" suits fax, while a bare "CallCenterMessage" is refused because its
    // suffix is required.
    switch (action.needsTable) {
        case TableKind::None:
            return std::optional<db::TableName>();
        case TableKind::CallCenter: {
            auto checked = db::TableName::checked(table, {kCallCenterTableRe});
            if (!checked) return Error{std::string(kNoCallCenterTable)};
            return std::optional<db::TableName>(*checked);
        }
        case TableKind::CallInfo: {
            auto checked = db::TableName::checked(table, {kResetCallTableRe});
            if (!checked) return Error{std::string(kNoCallTable)};
            return std::optional<db::TableName>(*checked);
        }
    }
    // Reached only by a value outside the enumeration; a new TableKind without a case here would
    // end up refused.
    return Error{std::string(kUnknownAction)};
}

}  // namespace

// A failed discovery does not fail the answer: ok stays true and that list is sent as [], so one
// broken lookup leaves the other members usable.
void dbadminTablesHandler(const AppContext& app, web::Request&, web::Response& res) {
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["callinfo_tables"] = tableList(calls::discoverTables(*app.db));
    answer["cc_tables"] = tableList(callcenter::discoverCallCenterTables(*app.db));
    answer["has_vf_cache"] = db::tableExists(*app.db, kCacheTable);
    res.json(200, answer);
}

// The refusals differ by status: a name outside the patterns is 400, an allowed name whose table
// is absent is 200 with ok false, and a failed read is 500 with a warning in the log.
void dbadminBrowseHandler(const AppContext& app, web::Request& req, web::Response& res) {
    std::string name = trimCopy(req.queryValue("table").value_or(""));
    std::string filter = trimCopy(req.queryValue("filter").value_or(""));
    // The lower bound keeps the offset computed below from going negative: page=0 and page=-3 are
    // both read as page 1, offset 0. The page sent back is the bounded one.
    std::int64_t page = std::min(std::max<std::int64_t>(web::intQuery(req, "page", 1), 1), web::kMaxPage);
    std::int64_t perPage = web::intQuery(req, "per_page", kDefaultPerPage);
    // A size out of range falls back to the default and is not cut to the nearest limit: 200 stays
    // 200, but 201 and 0 both become 50.
    if (perPage < 1 || perPage > kMaxPerPage) perPage = kDefaultPerPage;

    // The name has to become a TableName before it goes further, since the statement builders take
    // nothing else as a table.
    auto table = db::TableName::checked(name, browsePatterns());
    if (!table) return refuseBrowse(res, 400, kTableNotAllowed);
    if (!db::tableExists(*app.db, table->name())) return refuseBrowse(res, 200, kTableMissing);

    // Pages count from 1 and offsets from 0: page 3 of 50 rows skips (3 - 1) * 50 = 100.
    auto browsed = browseTable(*app.db, *table, filter, (page - 1) * perPage, perPage);
    if (!browsed) {
        logWrite(LogLevel::Warn, "DBADMIN_BROWSE | table=%s | %s", table->name().c_str(), browsed.error().message.c_str());
        return refuseBrowse(res, 500, browsed.error().message);
    }
    const db::Rows& rows = browsed->rows;
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["columns"] = rows.columns;
    // Set before the loop so that a page without rows answers [] and not null, which is what a
    // refusal sends.
    answer["rows"] = nlohmann::ordered_json::array();
    for (const auto& row : rows.rows) answer["rows"].push_back(browseRow(rows.columns, row));
    answer["total"] = browsed->total;
    answer["page"] = page;
    answer["per_page"] = perPage;
    res.json(200, answer);
}

// The order of the checks decides which message a request with several mistakes gets: body,
// action, confirmation, then table. The table comes last because its pattern depends on the
// action, so an unconfirmed request with a bad table name is told about the confirmation.
void dbadminReprocessHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto request = readResetRequest(req);
    if (!request) return refuseAction(res, 400, kMalformed);
    const ResetAction* action = findResetAction(request->action);
    if (!action) return refuseAction(res, 400, kUnknownAction);
    if (!request->confirm) return refuseAction(res, 400, kNotConfirmed);
    // Trimmed before the pattern check, which would refuse surrounding blanks. The log lines use
    // this trimmed text too.
    std::string tableName = trimCopy(request->table);
    auto table = resetTable(*action, tableName);
    if (!table) return refuseAction(res, 400, table.error().message);

    // Unlike browsing, there is no existence check first: a name that fits the pattern but has no
    // table fails in the database and is answered with 500.
    auto affected = runReset(*app.db, *action, *table);
    if (!affected) {
        logWrite(LogLevel::Warn, "DBADMIN_REPROCESS | action=%s | table=%s | %s", request->action.c_str(),
                 tableName.c_str(), affected.error().message.c_str());
        return refuseAction(res, 500, affected.error().message);
    }
    // A reset may change which older messages are valid: totals kept of them no longer hold.
    db::forgetEveryKeptTotal();
    // Written only after the statement has succeeded, so the line stands for a change that was
    // made. The count is cast because %lld needs a long long, and std::int64_t is another type on
    // some platforms.
    logWrite(LogLevel::Info, "DBADMIN | user=%s | action=%s | table=%s | affected=%lld", auth::sessionNick(req).c_str(),
             request->action.c_str(), tableName.c_str(), static_cast<long long>(*affected));
    std::string message = std::string(action->label) + " — " + countText(*affected);
    res.json(200, actionAnswer(true, "", *affected, message));
}

void dbadminClearCacheHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::EmptyObject);
    // An unreadable body becomes an absent member, so it is refused as not confirmed, where the
    // other two changing routes call it malformed.
    auto confirm = body ? web::boolMember(*body, "confirm") : web::Member<bool>{};
    if (!confirm.present() || !confirm.value) return refuseAction(res, 400, kNotConfirmed);
    // An absent cache table is answered with status 200 and ok false, as for browsing, and nothing
    // is logged.
    if (!db::tableExists(*app.db, kCacheTable)) return refuseAction(res, 200, kCacheMissing);

    auto affected = clearFrameworkCache(*app.db);
    if (!affected) {
        logWrite(LogLevel::Warn, "DBADMIN_CLEAR_CACHE | %s", affected.error().message.c_str());
        return refuseAction(res, 500, affected.error().message);
    }
    logWrite(LogLevel::Info, "DBADMIN | user=%s | action=clear_vf_cache | affected=%lld", auth::sessionNick(req).c_str(),
             static_cast<long long>(*affected));
    std::string message = "حافظه نهان VakorFrameWork پاک شد (" + countText(*affected) + ")";
    res.json(200, actionAnswer(true, "", *affected, message));
}

void dbadminUpdatePathHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::EmptyObject);
    if (!body) return refuseAction(res, 400, kMalformed);
    auto from = web::textMember(*body, "from").valueOr("");
    auto to = web::textMember(*body, "to").valueOr("");
    auto confirm = web::boolMember(*body, "confirm").valueOr(false);
    // A member of the wrong type is malformed, while a missing one is not: without confirm the
    // request goes on to the next line and is refused as not confirmed.
    if (!from || !to || !confirm) return refuseAction(res, 400, kMalformed);
    if (!*confirm) return refuseAction(res, 400, kNotConfirmed);
    std::string oldText = trimCopy(*from);
    std::string newText = trimCopy(*to);
    // Compared after trimming, so " D:\Rec " and "D:\Rec" count as equal and are refused. An empty
    // old text must not get through: its LIKE pattern would be "%%", which matches every path that
    // is not NULL.
    if (oldText.empty() || newText.empty() || oldText == newText) return refuseAction(res, 400, kPathsInvalid);
    if (!db::tableExists(*app.db, kPathTable)) return refuseAction(res, 200, kPathTableMissing);

    auto affected = rewritePaths(*app.db, oldText, newText);
    if (!affected) {
        logWrite(LogLevel::Warn, "DBADMIN_UPDATE_PATH | %s", affected.error().message.c_str());
        return refuseAction(res, 500, affected.error().message);
    }
    // Recordings are looked up again under the new paths.
    recordings::resetSettingsCaches();
    // Both texts are logged in their trimmed form, the form the statement used, so the line tells
    // how to trace or reverse the change.
    logWrite(LogLevel::Info, "DBADMIN | user=%s | action=update_path | from=%s | to=%s | affected=%lld",
             auth::sessionNick(req).c_str(), oldText.c_str(), newText.c_str(), static_cast<long long>(*affected));
    std::string message = "مسیرها بهروزرسانی شد (" + countText(*affected) + ")";
    res.json(200, actionAnswer(true, "", *affected, message));
}

// Every outcome here has status 200, a failed read included, so the caller has to look at ok. Both
// lists are sent as empty arrays on failure, which lets a page loop over them unconditionally.
void dbadminCoHandler(const AppContext& app, web::Request&, web::Response& res) {
    auto failed = [&](std::string_view error) {
        nlohmann::ordered_json answer;
        answer["ok"] = false;
        answer["error"] = error;
        answer["matched"] = nlohmann::ordered_json::array();
        answer["missing"] = nlohmann::ordered_json::array();
        res.json(200, answer);
    };
    if (!db::tableExists(*app.db, kChannelTable)) return failed(kChannelTableMissing);
    auto report = readLineReport(*app.db);
    if (!report) return failed(report.error().message);

    // Starts from an array so that a report with no channels of one kind still sends [] for it.
    // The channels keep the order the report gives them.
    auto list = [](const std::vector<ChannelLine>& channels) {
        auto json = nlohmann::ordered_json::array();
        for (const auto& channel : channels) {
            nlohmann::ordered_json row;
            row["name"] = channel.name;
            row["callcenter_co"] = channel.line;
            json.push_back(std::move(row));
        }
        return json;
    };
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["matched"] = list(report->matched);
    answer["missing"] = list(report->missing);
    res.json(200, answer);
}

}  // namespace vakor::maintenance
