// The IMS area's API: the newest version announcement of the IMS component, and a new one.
// An announcement is acted on by every IMS client and can never be taken back, so one without a
// version is refused.
#include "settings/ims/ims_handlers.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "settings/ims/ims_store.h"

namespace vakor::ims {
namespace {

constexpr std::string_view kTableMissing = "جدول نسخه IMS در این دیتابیس یافت نشد";
constexpr std::string_view kMalformed = "بدشکل داده ورودی";
constexpr std::string_view kEmptyVersion = "شماره نسخه را وارد کنید";
constexpr std::string_view kSaveFailed = "ذخیره نسخه IMS ناموفق: ";

// ordered_json keeps insertion order, so the answer starts with the state and the version fields
// follow. "error" is present only when there is a text for it.
nlohmann::ordered_json versionAnswer(bool ok, bool available, const std::string& error, const ImsVersion& version) {
    nlohmann::ordered_json answer;
    answer["ok"] = ok;
    answer["available"] = available;
    if (!error.empty()) answer["error"] = error;
    nlohmann::ordered_json fields = version;
    for (auto& [key, value] : fields.items()) answer[key] = value;
    return answer;
}

}  // namespace

void imsGetHandler(const AppContext& app, web::Request&, web::Response& res) {
    // "available" tells a missing table from a read that failed: it is false here and true in the
    // next line, though both answer with status 200 and ok false.
    if (!imsTableExists(*app.db)) return res.json(200, versionAnswer(false, false, std::string(kTableMissing), {}));
    auto newest = newestImsVersion(*app.db);
    if (!newest) return res.json(200, versionAnswer(false, true, newest.error().message, {}));
    // An empty table is no error: a default ImsVersion is shown, with a null id and empty texts.
    res.json(200, versionAnswer(true, true, "", newest->value_or(ImsVersion{})));
}

void imsSaveHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::readJsonObject(req, web::NullBody::Refused);
    if (!body) return web::answerBadInput(res, kMalformed);
    NewImsVersion sent;
    auto version = web::textMember(*body, "version").valueOr("");
    auto newVerPath = web::textMember(*body, "new_ver_path").valueOr("");
    auto msg = web::textMember(*body, "msg").valueOr("");
    auto filePath = web::textMember(*body, "file_path").valueOr("");
    // A missing member was already replaced by "", so only one of the wrong type ends up here.
    if (!version || !newVerPath || !msg || !filePath) return web::answerBadInput(res, kMalformed);
    sent = NewImsVersion{*version, *newVerPath, *msg, *filePath};

    // This comes before the version check, so without the table even a blank version gets this
    // answer.
    if (!imsTableExists(*app.db)) {
        nlohmann::ordered_json answer;
        answer["ok"] = false;
        answer["error"] = std::string(kTableMissing);
        return res.json(200, answer);
    }
    // Trimming serves only this test; the texts are handed on as they were sent.
    if (trimCopy(sent.version).empty()) return web::answerBadInput(res, kEmptyVersion);

    // The user comes from the session, and a "user_name" in the body is not read.
    std::string user = auth::sessionNick(req);
    auto added = addImsVersion(*app.db, sent, user);
    if (!added) return web::answerFailure(res, 500, LogLevel::Warn, "IMS_SAVE", added.error(), std::string(kSaveFailed));
    logWrite(LogLevel::Info, "IMS_SAVE | user=%s | version=%s | rows=%lld", user.c_str(), sent.version.c_str(),
             static_cast<long long>(*added));
    web::answerOk(res);
}

}  // namespace vakor::ims
