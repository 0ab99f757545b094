// The message patterns' API: each handler reads its input, calls the store, logs and answers.
// Failures answer {"error": message} alone; the status tells them from success.
#include "settings/ccformat/ccformat_handlers.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "server/web/path_id.h"
#include "settings/ccformat/ccformat_store.h"
#include "settings/cclayer/cclayer_store.h"

namespace vakor::ccformat {
namespace {

constexpr std::string_view kTableMissing = "جدول الگوهای مرکز تماس در این دیتابیس یافت نشد";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";
constexpr std::string_view kNoLayer = "لایه فیزیکی مشخص نشده است";
constexpr std::string_view kUnknownLayer = "لایه فیزیکی یافت نشد";
constexpr std::string_view kNotFound = "الگو یافت نشد";
constexpr std::string_view kBadId = "شناسه الگو نامعتبر است";
// This text and the next are prefixes: they end in a colon and a blank because the store's own
// message follows them.
constexpr std::string_view kAddFailed = "افزودن الگو ناموفق: ";
constexpr std::string_view kSaveFailed = "ذخیره الگو ناموفق: ";

}  // namespace

// Reads the layers and, when the query names one, that layer's patterns. Unlike the other two
// handlers it answers 200 when a read fails: ok is false, error holds the message, and whichever
// list could be read is still filled.
void ccformatGetHandler(const AppContext& app, web::Request& req, web::Response& res) {
    // Tested before any listing, so a database without the table gets a fixed answer with both
    // arrays present but empty.
    if (!formatsTableExists(*app.db)) {
        auto answer = web::unavailableAnswer(kTableMissing);
        answer["layers"] = nlohmann::ordered_json::array();
        answer["patterns"] = nlohmann::ordered_json::array();
        return res.json(200, answer);
    }
    // Holds one message: when both listings fail, that of the patterns replaces that of the
    // layers.
    std::string error;
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    nlohmann::ordered_json patterns = nlohmann::ordered_json::array();
    if (auto listed = cclayer::listCCLayers(*app.db); !listed) {
        error = listed.error().message;
    } else {
        for (const auto& layer : *listed) layers.push_back(layer);
    }
    std::string layer = trimCopy(req.queryValue("layer").value_or(""));
    // No layer is not an error: patterns stays an empty array and ok is unaffected.
    if (!layer.empty()) {
        if (auto listed = listCCFormats(*app.db, layer); !listed) {
            error = listed.error().message;
        } else {
            for (const auto& format : *listed) patterns.push_back(format);
        }
    }
    nlohmann::ordered_json answer;
    answer["ok"] = error.empty();
    answer["available"] = true;
    if (!error.empty()) answer["error"] = error;
    answer["layers"] = std::move(layers);
    answer["patterns"] = std::move(patterns);
    res.json(200, answer);
}

// Adds a pattern when the sent id is empty, otherwise replaces the one with that id. The input and
// the layer are checked before either branch, so a refusal with 400 comes before any write, and a
// change must name an existing layer just as an addition must.
void ccformatSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return web::answerBadInput(res, kMalformed);
    auto sent = readFormatRequest(*body);
    if (!sent) return web::answerBadInput(res, kMalformed);
    // readFormatRequest trims the layer id, so one made of blanks is refused here too, with the
    // text for a missing layer.
    if (sent->layerId.empty()) return web::answerBadInput(res, kNoLayer);
    if (!layerExists(*app.db, sent->layerId)) return web::answerBadInput(res, kUnknownLayer);
    std::string user = auth::sessionNick(req);

    if (sent->id.empty()) {
        auto id = addCCFormat(*app.db, *sent);
        if (!id) return web::answerFailure(res, 500, LogLevel::Warn, "CCFORMAT_ADD", id.error(), kAddFailed);
        logWrite(LogLevel::Info, "CCFORMAT_ADD | user=%s | layer=%s | id=%s", user.c_str(), sent->layerId.c_str(),
                 id->c_str());
        return web::answerSaved(res, *id);
    }

    auto replaced = replaceCCFormat(*app.db, *sent);
    // Two outcomes are kept apart: no result means the store failed and answers 500, while a
    // result of false means no pattern has this id and answers 404.
    if (!replaced) {
        logWrite(LogLevel::Warn, "CCFORMAT_UPDATE | id=%s | %s", sent->id.c_str(), replaced.error().message.c_str());
        return res.jsonError(500, std::string(kSaveFailed) + replaced.error().message);
    }
    if (!*replaced) return res.jsonError(404, std::string(kNotFound));
    logWrite(LogLevel::Info, "CCFORMAT_UPDATE | user=%s | layer=%s | id=%s", user.c_str(), sent->layerId.c_str(),
             sent->id.c_str());
    web::answerSaved(res, sent->id);
}

void ccformatDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto id = web::pathIdOrAnswer(req, res, kBadId);
    // pathIdOrAnswer has already written the refusal into res when it gives no id.
    if (!id) return;
    // Deleting an id that has no row is no error, so repeating a delete answers 200 again.
    if (Status removed = deleteCCFormat(*app.db, *id); !removed) return res.jsonError(500, removed.error().message);
    logWrite(LogLevel::Info, "CCFORMAT_DELETE | user=%s | id=%s", auth::sessionNick(req).c_str(), id->c_str());
    web::answerOk(res);
}

}  // namespace vakor::ccformat
