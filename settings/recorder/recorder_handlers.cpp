// The recorder area's API: servers with their storage paths, and channels. Each handler reads
// its input, calls the store, logs and answers. Every successful change makes the recording
// resolver locate recordings afresh.
#include "settings/recorder/recorder_handlers.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "recordings/settings_cache.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "server/web/path_id.h"
#include "settings/recorder/recorder_requests.h"
#include "settings/recorder/recorder_store.h"

namespace vakor::recorder {
namespace {

// Turns requests about recording servers, storage paths and channels into store calls, and the
// results into JSON answers. The reading handlers answer 200 even when a table is missing or a
// query fails, and tell the cases apart through ok and available. The changing handlers answer 400
// for unusable input, 404 for a missing row and 500 for a failed step. They share one sequence:
// read the input, call the store, call changed, answer. changed must come only after the store has
// reported success, because it resets the cached settings and logs the change as done.
constexpr std::string_view kServersMissing = "جدول سرورهای ضبط در این دیتابیس یافت نشد";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";
// This and the next two texts end in a colon and a space because the error message of the failed
// step is appended to them.
constexpr std::string_view kAddServerFailed = "افزودن سرور ناموفق: ";
constexpr std::string_view kSaveServerFailed = "ذخیره سرور ناموفق: ";
constexpr std::string_view kAddPathFailed = "افزودن مسیر ناموفق: ";
constexpr std::string_view kServerNotFound = "سرور یافت نشد";
constexpr std::string_view kParentNotFound = "سرور والد یافت نشد";
constexpr std::string_view kPathNotFound = "مسیر یافت نشد";
constexpr std::string_view kChannelNotFound = "کانال یافت نشد";
constexpr std::string_view kServerInUse = "این سرور در مکالمات ثبتشده استفاده شده است و قابل حذف نیست";
constexpr std::string_view kBadServerId = "شناسه سرور نامعتبر است";
constexpr std::string_view kBadPathId = "شناسه مسیر نامعتبر است";
constexpr std::string_view kNoParent = "سرور والد مشخص نشده است";
constexpr std::string_view kEmptyPath = "مسیر خالی است";

// {"ok": false, "error": message}: a save or delete that did not happen.
void answerRefused(web::Response& res, int status, std::string_view message) {
    // ordered_json keeps members in the order they are added, so ok comes first in the text sent.
    nlohmann::ordered_json answer;
    answer["ok"] = false;
    answer["error"] = std::string(message);
    res.json(status, answer);
}

// The change is done: recordings are located afresh, and the change is logged with its author.
void changed(const web::Request& req, const char* tag, const std::string& id) {
    // Runs before the caller answers, so a client that reacts to the answer does not meet caches
    // from before the change.
    recordings::resetSettingsCaches();
    logWrite(LogLevel::Info, "%s | user=%s | id=%s", tag, auth::sessionNick(req).c_str(), id.c_str());
}

// The two flags separate three cases: both false when the table is missing, ok false with
// available true when the query failed, both true when the list was read.
nlohmann::ordered_json listsAnswer(bool ok, bool available) {
    nlohmann::ordered_json answer;
    answer["ok"] = ok;
    answer["available"] = available;
    return answer;
}

}  // namespace

void recorderGetHandler(const AppContext& app, web::Request&, web::Response& res) {
    // Asked first, so that a database without this table gets its own answer instead of a query
    // error. Both lists are still sent as empty arrays, which keeps the shape of the answer the
    // same for the client.
    if (!serversTableExists(*app.db)) {
        auto answer = web::unavailableAnswer(kServersMissing);
        answer["servers"] = nlohmann::ordered_json::array();
        answer["channels"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    auto servers = listRecorderServers(*app.db);
    if (!servers) {
        logWrite(LogLevel::Warn, "RECORDER_GET | %s", servers.error().message.c_str());
        auto answer = listsAnswer(false, true);
        answer["error"] = servers.error().message;
        answer["servers"] = nlohmann::ordered_json::array();
        answer["channels"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    auto answer = listsAnswer(true, true);
    answer["servers"] = *servers;
    // An empty result is written explicitly as [], so the client can loop over it without a
    // special case.
    if (servers->empty()) answer["servers"] = nlohmann::ordered_json::array();
    auto channels = listRecorderChannels(*app.db);
    // A failure here does not discard the servers already read: the answer keeps ok true, and
    // channels becomes null, which a client can tell from the [] of a database without channels.
    if (!channels) {
        logWrite(LogLevel::Warn, "RECORDER_GET | channels: %s", channels.error().message.c_str());
        answer["channels"] = nullptr;
    } else {
        answer["channels"] = channels->empty() ? nlohmann::ordered_json::array() : nlohmann::ordered_json(*channels);
    }
    res.json(200, answer);
}

void recorderSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::EmptyObject);
    if (!body) return answerRefused(res, 400, kMalformed);
    auto sent = readServerRequest(*body);
    if (!sent) return answerRefused(res, 400, kMalformed);
    // Two layers: the step itself can fail, and a success may still hold no password. A failure is
    // not answered here, because the log tag and the message depend on whether this is an add or
    // an update.
    auto password = passwordToStore(sent->fields.password);

    // An empty id means a new server. Anything else is taken as the id of an existing one.
    if (sent->id.empty()) {
        if (!password) {
            logWrite(LogLevel::Warn, "RECORDER_ADD | %s", password.error().message.c_str());
            return answerRefused(res, 500, std::string(kAddServerFailed) + password.error().message);
        }
        // A new server has no earlier password to keep, so none sent is stored as empty text. The
        // update below passes the optional on as it is, so the store can tell "none sent" from
        // "empty".
        auto id = insertRecorderServer(*app.db, sent->fields, password->value_or(""));
        if (!id) {
            logWrite(LogLevel::Warn, "RECORDER_ADD | %s", id.error().message.c_str());
            return answerRefused(res, 500, std::string(kAddServerFailed) + id.error().message);
        }
        changed(req, "RECORDER_ADD", *id);
        return web::answerSaved(res, *id);
    }

    // A password error is wrapped in the result type of the update, so both failures share the log
    // line and the 500 answer below, and the store is not called without a usable password.
    Result<Outcome> updated = password ? updateRecorderServer(*app.db, sent->id, sent->fields, *password)
                                       : Result<Outcome>(password.error());
    if (!updated) {
        logWrite(LogLevel::Warn, "RECORDER_UPDATE | id=%s | %s", sent->id.c_str(), updated.error().message.c_str());
        return answerRefused(res, 500, std::string(kSaveServerFailed) + updated.error().message);
    }
    // A missing server is an outcome, not an error. It returns before changed, so nothing is
    // logged as done and the caches stay.
    if (*updated == Outcome::NotFound) return answerRefused(res, 404, kServerNotFound);
    changed(req, "RECORDER_UPDATE", sent->id);
    web::answerSaved(res, sent->id);
}

void recorderDeleteServerHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto id = web::pathIdOrAnswer(req, res, kBadServerId);
    // The helper has already written the refusal when there is no usable id, so nothing more may
    // be answered here.
    if (!id) return;
    auto deleted = deleteRecorderServer(*app.db, *id);
    if (!deleted) {
        logWrite(LogLevel::Warn, "RECORDER_DELETE_SERVER | id=%s | %s", id->c_str(), deleted.error().message.c_str());
        return answerRefused(res, 500, deleted.error().message);
    }
    // Reaching this point means that the store call worked, not that the server is gone. For a
    // server in use the store's reason goes to the log only, while the client gets a fixed text
    // with 409. None leaves the switch and goes on to the success steps.
    switch (deleted->refusal) {
        case DeleteRefusal::NotFound:
            return answerRefused(res, 404, kServerNotFound);
        case DeleteRefusal::InUse:
            logWrite(LogLevel::Info, "RECORDER_DELETE_SERVER | user=%s | id=%s | refused: %s",
                     auth::sessionNick(req).c_str(), id->c_str(), deleted->reason.c_str());
            return answerRefused(res, 409, kServerInUse);
        case DeleteRefusal::None:
            break;
    }
    changed(req, "RECORDER_DELETE_SERVER", *id);
    web::answerOk(res);
}

void recorderSavePathHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::EmptyObject);
    if (!body) return answerRefused(res, 400, kMalformed);
    auto sent = readPathRequest(*body);
    if (!sent) return answerRefused(res, 400, kMalformed);

    if (sent->id.empty()) {
        // Both checks come before the password step and the store, so an incomplete new path costs
        // no further work. Trimming serves the check only: a path of blanks is refused, but an
        // accepted one is passed on as it was sent.
        if (sent->serverId.empty()) return answerRefused(res, 400, kNoParent);
        if (trimCopy(sent->fields.path.value_or("")).empty()) return answerRefused(res, 400, kEmptyPath);
        auto password = passwordToStore(sent->fields.password);
        if (!password) return answerRefused(res, 500, password.error().message);
        auto added = insertRecorderPath(*app.db, sent->serverId, sent->fields, password->value_or(""));
        if (!added) {
            logWrite(LogLevel::Warn, "RECORDER_PATH_ADD | %s", added.error().message.c_str());
            return answerRefused(res, 500, std::string(kAddPathFailed) + added.error().message);
        }
        // The path is new, so what was not found can only be the server it should belong to.
        if (added->outcome == Outcome::NotFound) return answerRefused(res, 404, kParentNotFound);
        changed(req, "RECORDER_PATH_ADD", added->id);
        return web::answerSaved(res, added->id);
    }

    auto password = passwordToStore(sent->fields.password);
    if (!password) return answerRefused(res, 500, password.error().message);
    auto updated = updateRecorderPath(*app.db, sent->id, sent->fields, *password);
    if (!updated) return answerRefused(res, 500, updated.error().message);
    // Here the missing row is the path itself, hence a different text from the one for an add.
    if (*updated == Outcome::NotFound) return answerRefused(res, 404, kPathNotFound);
    changed(req, "RECORDER_PATH_UPDATE", sent->id);
    web::answerSaved(res, sent->id);
}

void recorderDeletePathHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto id = web::pathIdOrAnswer(req, res, kBadPathId);
    if (!id) return;
    // The store returns only success or failure, with no separate outcome for an id that matches
    // no path, so this route has no 404.
    if (Status removed = deleteRecorderPath(*app.db, *id); !removed) {
        return answerRefused(res, 500, removed.error().message);
    }
    changed(req, "RECORDER_PATH_DELETE", *id);
    web::answerOk(res);
}

void recorderChannelsHandler(const AppContext& app, web::Request&, web::Response& res) {
    if (!channelsTableExists(*app.db)) {
        // No error text is added here: available false is what tells the client that the table is
        // missing.
        auto answer = listsAnswer(false, false);
        answer["channels"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    auto channels = listRecorderChannels(*app.db);
    // Channels are all this route returns, so a failed read makes the whole answer ok false,
    // unlike in recorderGetHandler, where the servers are still worth sending.
    if (!channels) {
        auto answer = listsAnswer(false, true);
        answer["error"] = channels.error().message;
        answer["channels"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    auto answer = listsAnswer(true, true);
    answer["channels"] = channels->empty() ? nlohmann::ordered_json::array() : nlohmann::ordered_json(*channels);
    res.json(200, answer);
}

void recorderChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    // Unlike the server and path saves, which accept a null body as an empty object, this one
    // refuses it. Channels are only updated here, never added, so a request without content has
    // nothing to act on.
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return answerRefused(res, 400, kMalformed);
    auto sent = readChannelRequest(*body);
    if (!sent) return answerRefused(res, 400, kMalformed);
    auto updated = updateRecorderChannel(*app.db, sent->id, sent->fields);
    if (!updated) return answerRefused(res, 500, updated.error().message);
    if (*updated == Outcome::NotFound) return answerRefused(res, 404, kChannelNotFound);
    changed(req, "RECORDER_CHANNEL_UPDATE", sent->id);
    web::answerSaved(res, sent->id);
}

}  // namespace vakor::recorder
