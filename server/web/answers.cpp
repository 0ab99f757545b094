/*
 * Builds the small JSON bodies handlers end with and, for a failure, writes the log line in the
 * same call. The ordered JSON type keeps keys in the order they are set, so "ok" comes first.
 */
#include "server/web/answers.h"

#include <string>

namespace vakor::web {

void answerOk(Response& res) {
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    res.json(200, answer);
}

void answerSaved(Response& res, std::string_view id) {
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["id"] = id;
    res.json(200, answer);
}

void answerBadInput(Response& res, std::string_view message) { res.jsonError(400, std::string(message)); }

void answerFailure(Response& res, int status, LogLevel level, std::string_view tag, const Error& cause,
                   std::string_view answerPrefix) {
    // A string_view need not end in a null byte, hence "%.*s" with its length. The prefix goes to
    // the client only.
    logWrite(level, "%.*s | %s", static_cast<int>(tag.size()), tag.data(), cause.message.c_str());
    res.jsonError(status, std::string(answerPrefix) + cause.message);
}

nlohmann::ordered_json unavailableAnswer(std::string_view message) {
    nlohmann::ordered_json answer;
    answer["ok"] = false;
    answer["available"] = false;
    answer["error"] = message;
    return answer;
}

}  // namespace vakor::web
