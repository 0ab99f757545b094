// The call-center inputs' API: each handler reads its input, calls the store, logs and answers.
// Failures answer {"error": message} alone; the status tells them from success.
#include "settings/cclayer/cclayer_handlers.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "server/core/log.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "server/web/path_id.h"
#include "settings/cclayer/cclayer_store.h"

namespace vakor::cclayer {
namespace {

constexpr std::string_view kTableMissing = "جدول لایه فیزیکی مرکز تماس در این دیتابیس یافت نشد";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";
constexpr std::string_view kBadType = "نوع لایه معتبر نیست";
constexpr std::string_view kEmptyPort = "پورت/IP خالی است";
constexpr std::string_view kNotFound = "لایه یافت نشد";
constexpr std::string_view kBadId = "شناسه لایه نامعتبر است";
constexpr std::string_view kAddFailed = "افزودن لایه ناموفق: ";
constexpr std::string_view kParamsFailed = "ذخیره پارامترهای لایه ناموفق: ";
constexpr std::string_view kPatternsFailed = "ایجاد الگوهای پیشفرض ناموفق: ";

// Both names are compared letter for letter and a missing type fails too, so "serialport" is
// refused. Only addLayer asks this; a change goes on without looking at the type.
bool validType(const std::optional<std::string>& type) { return type && (*type == kSerialType || *type == kTcpType); }

// Checks the type before the port, so a request lacking both is told about the type. The closing
// log line can dereference portType because validType has already refused a missing one.
void addLayer(const AppContext& app, web::Request& req, web::Response& res, const LayerRequest& sent) {
    if (!validType(sent.portType)) return web::answerBadInput(res, kBadType);
    if (sent.port.value_or("").empty()) return web::answerBadInput(res, kEmptyPort);
    // The starting value covers a failure for which the store names no step: it is answered with
    // the bare cause, without a prefix.
    AddStep failedAt = AddStep::Transaction;
    auto id = addCCLayer(*app.db, sent, failedAt);
    if (!id) {
        const std::string& cause = id.error().message;
        // The failed step picks the prefix, so a refused settings row reads as kParamsFailed
        // followed by the cause. Only the Layer step also leaves a log line.
        switch (failedAt) {
            case AddStep::Layer:
                logWrite(LogLevel::Warn, "CCLAYER_ADD | %s", cause.c_str());
                return res.jsonError(500, std::string(kAddFailed) + cause);
            case AddStep::Params:
                return res.jsonError(500, std::string(kParamsFailed) + cause);
            case AddStep::Patterns:
                return res.jsonError(500, std::string(kPatternsFailed) + cause);
            case AddStep::Transaction:
                return res.jsonError(500, cause);
        }
    }
    logWrite(LogLevel::Info, "CCLAYER_ADD | user=%s | id=%s | type=%s", auth::sessionNick(req).c_str(), id->c_str(),
             sent.portType->c_str());
    web::answerSaved(res, *id);
}

// An absent port passes and leaves the stored one alone; a port sent as empty is refused before
// the store is called. A key without a layer comes back as an Outcome, not an error, which gives
// 404 instead of 500.
void changeLayer(const AppContext& app, web::Request& req, web::Response& res, const LayerRequest& sent) {
    if (sent.port && sent.port->empty()) return web::answerBadInput(res, kEmptyPort);
    auto updated = updateCCLayer(*app.db, sent);
    if (!updated) return res.jsonError(500, updated.error().message);
    if (*updated == Outcome::NotFound) return res.jsonError(404, std::string(kNotFound));
    logWrite(LogLevel::Info, "CCLAYER_UPDATE | user=%s | id=%s", auth::sessionNick(req).c_str(), sent.id.c_str());
    web::answerSaved(res, sent.id);
}

}  // namespace

// The three answers share status 200 and a layers array, so a client must look at ok and
// available: false and false without the table, false and true when the listing failed, true and
// true otherwise.
void cclayerGetHandler(const AppContext& app, web::Request&, web::Response& res) {
    if (!layersTableExists(*app.db)) {
        auto answer = web::unavailableAnswer(kTableMissing);
        answer["layers"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    nlohmann::ordered_json answer;
    auto layers = listCCLayers(*app.db);
    if (!layers) {
        logWrite(LogLevel::Warn, "CCLAYER_GET | %s", layers.error().message.c_str());
        answer["ok"] = false;
        answer["available"] = true;
        answer["error"] = layers.error().message;
        answer["layers"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    answer["ok"] = true;
    answer["available"] = true;
    answer["layers"] = layers->empty() ? nlohmann::ordered_json::array() : nlohmann::ordered_json(*layers);
    res.json(200, answer);
}

// A body that is not an object and a member of the wrong type get the same 400 text. An empty id
// means add, any other id means change.
void cclayerSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return web::answerBadInput(res, kMalformed);
    auto sent = readLayerRequest(*body);
    if (!sent) return web::answerBadInput(res, kMalformed);
    if (sent->id.empty()) return addLayer(app, req, res, *sent);
    changeLayer(app, req, res, *sent);
}

void cclayerDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto id = web::pathIdOrAnswer(req, res, kBadId);
    // The 400 has already been written by pathIdOrAnswer.
    if (!id) return;
    // Removing a key that no layer has is no failure: it is logged and answered as ok like a real
    // removal.
    if (Status removed = deleteCCLayer(*app.db, *id); !removed) return res.jsonError(500, removed.error().message);
    logWrite(LogLevel::Info, "CCLAYER_DELETE | user=%s | id=%s", auth::sessionNick(req).c_str(), id->c_str());
    web::answerOk(res);
}

}  // namespace vakor::cclayer
