// The general settings API: read and save the installation-wide settings, and test a server's
// connection. Each handler reads its input, calls the store, logs and answers.
#include "settings/general/general_handlers.h"

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "recordings/settings_cache.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/recorder_settings/setting_primitives.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "settings/general/connection_check.h"
#include "settings/general/general_store.h"
#include "settings/general/save_request.h"

namespace vakor::general_settings {
namespace {

// Serves both a read and a save against a database without the table: the read answers with it as
// its error and available false, the save with saved null.
constexpr std::string_view kTableMissing = "جدول تنظیمات در این دیتابیس یافت نشد";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";
constexpr std::string_view kSaveFailed = "ذخیره تنظیمات ناموفق: ";
constexpr std::string_view kDefaultScope = "archive";

// Keeps the order of the fields, since ordered_json holds members in the order they were added. A
// password arrives from the store with empty text, so its "value" is "" and only has_value tells
// whether one is set. A bool gives a JSON true or false, the other kinds a string.
nlohmann::ordered_json fieldsJson(const std::vector<FieldValue>& fields) {
    auto json = nlohmann::ordered_json::object();
    for (const FieldValue& value : fields) {
        nlohmann::ordered_json field;
        field["label"] = value.label;
        if (value.field->kind == FieldKind::Bool) field["value"] = value.flag;
        else field["value"] = value.text;
        field["type"] = kindName(value.field->kind);
        field["has_value"] = value.hasValue;
        json[std::string(value.field->key)] = std::move(field);
    }
    return json;
}

// The comma goes in front of each key once the text has begun: archivePath and pmRecycle give
// "archivePath,pmRecycle", and an empty list gives "".
std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
    return text;
}

// {"ok": true, "saved": [...], "not_saved": [...]}: not_saved names the keys that could not be
// stored because VakorFrameWork does not define them.
nlohmann::ordered_json savedAnswer(const std::vector<std::string>& saved, const std::vector<std::string>& notSaved) {
    // ok stays true even when notSaved has keys, so a client must look at not_saved to learn that
    // a value was dropped.
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["saved"] = saved;
    answer["not_saved"] = notSaved;
    return answer;
}

// saved is null here, which a client can tell from the empty list of a successful save that had
// nothing to write.
nlohmann::ordered_json notSavedAnswer(std::string error) {
    nlohmann::ordered_json answer;
    answer["ok"] = false;
    answer["error"] = std::move(error);
    answer["saved"] = nullptr;
    return answer;
}

// The key is empty when the transaction failed outside a single write, for example while
// committing; the log line then leaves the key out. The client gets the same cause behind the
// Persian prefix.
void answerSaveFailure(web::Response& res, const KeyFailure& failure) {
    if (failure.key.empty()) logWrite(LogLevel::Warn, "SETTINGS_SAVE | %s", failure.cause.message.c_str());
    else logWrite(LogLevel::Warn, "SETTINGS_SAVE | key=%s | %s", failure.key.c_str(), failure.cause.message.c_str());
    res.json(500, notSavedAnswer(std::string(kSaveFailed) + failure.cause.message));
}

}  // namespace

// Looks for the table first because readSettings requires it. Problems are reported in the body
// through ok, available and error, while the status stays 200.
void settingsGetHandler(const AppContext& app, web::Request&, web::Response& res) {
    if (!recorder_settings::generalSettingTableExists(*app.db)) {
        auto answer = web::unavailableAnswer(kTableMissing);
        // An empty object, so that a client finds "fields" in both shapes of the answer.
        answer["fields"] = nlohmann::ordered_json::object();
        return res.json(200, answer);
    }
    SettingsRead read = readSettings(*app.db);
    nlohmann::ordered_json answer;
    // One unreadable setting makes ok false, yet available stays true and the other fields still
    // carry their values.
    answer["ok"] = !read.firstError;
    answer["available"] = true;
    if (read.firstError) answer["error"] = read.firstError->message;
    answer["fields"] = fieldsJson(read.fields);
    res.json(200, answer);
}

void settingsSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::jsonObjectOrAnswer(req, res, web::NullBody::EmptyObject, kMalformed);
    if (!body) return;
    auto sent = readSaveRequest(*body);
    if (!sent) return web::answerBadInput(res, kMalformed);
    // Reached with {} as well as with a body that holds only nulls or unknown keys. It succeeds
    // before the table is looked for, so it does so even where the table does not exist.
    if (sent->empty()) return res.json(200, savedAnswer({}, {}));
    if (!recorder_settings::generalSettingTableExists(*app.db)) {
        return res.json(200, notSavedAnswer(std::string(kTableMissing)));
    }

    // Every password is encrypted before anything is written, and the values are written in one
    // transaction: a failure leaves every setting as it was.
    PreparedWrites prepared = prepareWrites(*sent);
    if (prepared.failure) return answerSaveFailure(res, *prepared.failure);
    // The writes can be empty although the request was not: a lone password mask is left out by
    // prepareWrites. The save then succeeds with both lists empty.
    SaveOutcome outcome = saveSettings(*app.db, prepared.writes);
    if (outcome.failure) return answerSaveFailure(res, *outcome.failure);

    // The archive server's name may have changed: recordings are located afresh.
    recordings::resetSettingsCaches();
    std::string user = auth::sessionNick(req);
    // Names the keys only; the values, passwords among them, stay out of this line.
    logWrite(LogLevel::Info, "SETTINGS_SAVE | user=%s | saved=%s", user.c_str(), joined(outcome.saved).c_str());
    if (!outcome.notSaved.empty()) {
        logWrite(LogLevel::Warn, "SETTINGS_SAVE | user=%s | not_saved=%s | no VakorFrameWork definition", user.c_str(),
                 joined(outcome.notSaved).c_str());
    }
    res.json(200, savedAnswer(outcome.saved, outcome.notSaved));
}

void settingsVerifyHandler(const AppContext& app, web::Request& req, web::Response& res) {
    // The default applies only when the parameter is absent. The id is trimmed below, the scope is
    // passed on as it came.
    std::string scope = req.queryValue("scope").value_or(std::string(kDefaultScope));
    std::string id = trimCopy(req.queryValue("id").value_or(""));
    auto outcome = checkConnection(*app.db, scope, id);
    // Status 400 is for a request that cannot be tested; a host that does not answer is still a
    // 200, with ok false in its body.
    if (auto* refusal = std::get_if<CheckRefusal>(&outcome)) return res.json(400, toJson(*refusal));
    res.json(200, toJson(std::get<CheckAnswer>(outcome)));
}

}  // namespace vakor::general_settings
