// The answers every handler gives, written one way. Handlers end with one of these:
//   return web::answerOk(res);
//   return web::answerFailure(res, 500, LogLevel::Error, "SEARCH_ERROR", result.error());
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/log.h"
#include "server/core/result.h"
#include "server/web/response.h"

namespace vakor::web {

// 200 {"ok": true}
void answerOk(Response& res);
// 200 {"ok": true, "id": id}: a record was added or changed.
void answerSaved(Response& res, std::string_view id);
// 400 {"error": message}: the request cannot be served as sent.
void answerBadInput(Response& res, std::string_view message);
// Logs "TAG | cause" at `level`, then answers `status` with {"error": answerPrefix + cause}.
void answerFailure(Response& res, int status, LogLevel level, std::string_view tag, const Error& cause,
                   std::string_view answerPrefix = "");

// {"ok": false, "available": false, "error": message}: the start of a configuration read's answer
// when the table it needs does not exist; the handler adds its empty lists.
nlohmann::ordered_json unavailableAnswer(std::string_view message);

}  // namespace vakor::web
