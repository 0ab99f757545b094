// The IVR area's API: the channels with their automatic outgoing-call settings, the cards and
// the dial settings; a channel's settings saved or removed as a whole; the dial settings saved.
// Each handler reads its input, calls the store, logs with the acting user and answers.
#include "settings/ivr/ivr_handlers.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "server/web/path_id.h"
#include "settings/ivr/ivr_store.h"

namespace vakor::ivr {
namespace {

constexpr std::string_view kTablesMissing = "جدول کانالها در این دیتابیس یافت نشد";
constexpr std::string_view kNoChannel = "کانال مشخص نشده است";
constexpr std::string_view kChannelNotFound = "کانال یافت نشد";
constexpr std::string_view kSaveFailed = "ذخیره تنظیمات IVR ناموفق: ";
constexpr std::string_view kBadChannelId = "شناسه کانال نامعتبر است";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";

// Gives each listing outcome the same keys, so a client finds the arrays and dial texts even after
// a failure. The flags tell the cases apart: ok and available both false means the tables are
// missing, while available alone means they exist but could not be read.
nlohmann::ordered_json listingAnswer(bool ok, bool available, const std::string& error) {
    nlohmann::ordered_json answer;
    answer["ok"] = ok;
    answer["available"] = available;
    // The key is left out on success, so its presence alone signals a problem.
    if (!error.empty()) answer["error"] = error;
    answer["channels"] = nlohmann::ordered_json::array();
    answer["cards"] = nlohmann::ordered_json::array();
    answer["dial_line_access"] = "";
    answer["dial_card_num"] = "";
    return answer;
}

// {"ok": true} and, when some keys have no definition in VakorFrameWork and so were not
// written, "not_saved" with their names and a WARN line: the save must not look complete.
void answerSaved(web::Response& res, const char* tag, const std::vector<std::string>& notSaved) {
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    if (!notSaved.empty()) {
        answer["not_saved"] = notSaved;
        std::string keys;
        // The comma goes before each name but the first: "active" and "loop" give "active,loop".
        for (const auto& key : notSaved) keys += (keys.empty() ? "" : ",") + key;
        logWrite(LogLevel::Warn, "%s | not saved, no definition in VakorFrameWork: %s", tag, keys.c_str());
    }
    res.json(200, answer);
}

}  // namespace

void ivrGetHandler(const AppContext& app, web::Request&, web::Response& res) {
    // Missing tables are a normal answer with status 200, not an HTTP error; the client has to
    // look at `ok`.
    if (!ivrTablesExist(*app.db)) return res.json(200, listingAnswer(false, false, std::string(kTablesMissing)));
    auto listing = readIvrListing(*app.db);
    if (!listing) {
        logWrite(LogLevel::Warn, "IVR_GET | %s", listing.error().message.c_str());
        return res.json(200, listingAnswer(false, true, listing.error().message));
    }
    auto answer = listingAnswer(true, true, "");
    // push_back converts each record through its to_json overload; records keep the order the
    // store returned.
    for (const IvrChannel& channel : listing->channels) answer["channels"].push_back(channel);
    for (const IvrCard& card : listing->cards) answer["cards"].push_back(card);
    answer["dial_line_access"] = listing->dialLineAccess;
    answer["dial_card_num"] = listing->dialCardNum;
    res.json(200, answer);
}

void ivrChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return web::answerBadInput(res, kNoChannel);
    // A missing member becomes "" and is caught by the blank test below, while a value that is not
    // text fails on its own; both get the same answer.
    auto channel = web::textMember(*body, "channel_vf_id").valueOr("");
    if (!channel || trimCopy(*channel).empty()) return web::answerBadInput(res, kNoChannel);
    std::string channelId = trimCopy(*channel);
    // Settings left out or sent as null count as an empty object, so the save still runs and
    // writes its defaults. Any other value that is not an object is refused.
    auto sentSettings = body->contains("settings") && !(*body)["settings"].is_null() ? (*body)["settings"]
                                                                                      : nlohmann::json::object();
    if (!sentSettings.is_object()) return web::answerBadInput(res, kNoChannel);
    // The settings are converted before the store is called, so a value of the wrong type is
    // refused with nothing written.
    auto settings = readChannelSettings(sentSettings);
    if (!settings) return web::answerBadInput(res, kNoChannel);

    auto saved = saveChannelSettings(*app.db, channelId, *settings);
    if (!saved) {
        return web::answerFailure(res, 500, LogLevel::Warn, "IVR_CHANNEL_SAVE", saved.error(), std::string(kSaveFailed));
    }
    // An unknown channel is a successful call with `found` false, kept apart from a database
    // error: 404 here, 500 above.
    if (!saved->found) return res.jsonError(404, std::string(kChannelNotFound));
    logWrite(LogLevel::Info, "IVR_CHANNEL_SAVE | user=%s | channel=%s | active=%s", auth::sessionNick(req).c_str(),
             channelId.c_str(), settings->active ? "true" : "false");
    answerSaved(res, "IVR_CHANNEL_SAVE", saved->notSaved);
}

void ivrChannelDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) {
    // When this gives no id, the answer has already been written, so the handler must return
    // without touching `res`.
    auto id = web::pathIdOrAnswer(req, res, kBadChannelId);
    if (!id) return;
    // Filled by the store with the key it failed on; it goes to the log only, not into the answer.
    std::string failedKey;
    auto removed = deleteChannelSettings(*app.db, *id, failedKey);
    if (!removed) {
        logWrite(LogLevel::Warn, "IVR_CHANNEL_DELETE | key=%s | %s", failedKey.c_str(), removed.error().message.c_str());
        return res.jsonError(500, removed.error().message);
    }
    // Zero rows removed is a success too, so deleting the same channel twice answers ok both
    // times.
    logWrite(LogLevel::Info, "IVR_CHANNEL_DELETE | user=%s | channel=%s | rows=%lld", auth::sessionNick(req).c_str(),
             id->c_str(), static_cast<long long>(*removed));
    web::answerOk(res);
}

void ivrDialInfoSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return web::answerBadInput(res, kMalformed);
    // The results are kept whole instead of being defaulted, because a missing member and an empty
    // one differ here: a missing one is readable and leaves the stored value alone, while ""
    // overwrites it.
    auto lineAccess = web::textMember(*body, "line_access");
    auto cardNum = web::textMember(*body, "card_num");
    if (!lineAccess.readable() || !cardNum.readable()) return web::answerBadInput(res, kMalformed);

    std::string failedStep;
    // ifPresent passes nothing on for a member that was not sent; {"card_num": "x"} therefore
    // writes the card number and keeps the line access.
    auto saved = saveDialInfo(*app.db, DialInfo{lineAccess.ifPresent(), cardNum.ifPresent()}, failedStep);
    if (!saved) {
        logWrite(LogLevel::Warn, "IVR_DIALINFO | %s: %s", failedStep.c_str(), saved.error().message.c_str());
        return res.jsonError(500, saved.error().message);
    }
    logWrite(LogLevel::Info, "IVR_DIALINFO_SAVE | user=%s", auth::sessionNick(req).c_str());
    answerSaved(res, "IVR_DIALINFO_SAVE", *saved);
}

}  // namespace vakor::ivr
