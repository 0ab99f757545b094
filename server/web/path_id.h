// The `:id` segment of the administration routes that name one record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

// The trimmed `:id`, or nullopt after answering 400 {"error": refusal} when it is blank.
std::optional<std::string> pathIdOrAnswer(const Request& req, Response& res, std::string_view refusal);

}  // namespace vakor::web
