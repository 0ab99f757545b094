/*
 * Reads the trimmed id from the path; on nullopt the 400 is already written, so the caller must
 * just stop.
 */
#include "server/web/path_id.h"

#include "server/core/strings.h"

namespace vakor::web {

std::optional<std::string> pathIdOrAnswer(const Request& req, Response& res, std::string_view refusal) {
    std::string id = trimCopy(req.pathParam("id"));
    if (id.empty()) {
        res.jsonError(400, std::string(refusal));
        return std::nullopt;
    }
    return id;
}

}  // namespace vakor::web
