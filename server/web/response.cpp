/*
 * Writes answers into a Response so that one kind of body is in force at a time. The JSON, HTML
 * and lasting forms go through text(), while redirect() and stream() reset the same members
 * themselves; a later answer therefore replaces the body of an earlier one. Headers set before
 * stay unless the new answer sets the same name.
 */
#include "server/web/response.h"

#include "server/core/strings.h"

namespace vakor::web {

void Response::setHeader(const std::string& name, std::string value) {
    for (auto& [key, existing] : headers) {
        if (iequals(key, name)) {
            // Replaced in place, so the header keeps its position and the spelling it was first
            // given.
            existing = std::move(value);
            return;
        }
    }
    headers.emplace_back(name, std::move(value));
}

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

void Response::json(int statusCode, const nlohmann::json& value) {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw while the answer is being written.
    text(statusCode, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
         "application/json; charset=utf-8");
}

void Response::json(int statusCode, const nlohmann::ordered_json& value) { serialisedJson(statusCode, jsonText(value)); }

void Response::serialisedJson(int statusCode, std::string body) {
    text(statusCode, std::move(body), "application/json; charset=utf-8");
}

std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Response::jsonError(int statusCode, const std::string& message) {
    nlohmann::ordered_json body;
    body["error"] = message;
    json(statusCode, body);
}

void Response::text(int statusCode, std::string content, std::string contentType) {
    status = statusCode;
    body = std::move(content);
    // The other body sources are cleared because they may be left from an answer the handler began
    // earlier, and lastingBody, when not empty, is sent in place of body.
    lastingBody = {};
    file.reset();
    producer = nullptr;
    setHeader("Content-Type", std::move(contentType));
}

void Response::lasting(int statusCode, std::string_view content, std::string contentType) {
    text(statusCode, std::string(), std::move(contentType));
    // Must come after text(), which empties lastingBody.
    lastingBody = content;
}

void Response::html(int statusCode, std::string content) {
    text(statusCode, std::move(content), "text/html; charset=utf-8");
}

void Response::redirect(int statusCode, const std::string& location) {
    status = statusCode;
    body.clear();
    lastingBody = {};
    file.reset();
    producer = nullptr;
    setHeader("Location", location);
}

void Response::stream(int statusCode, std::string contentType, BodyProducer produce) {
    status = statusCode;
    body.clear();
    lastingBody = {};
    file.reset();
    producer = std::move(produce);
    setHeader("Content-Type", std::move(contentType));
}

std::optional<std::string> firstUnsafeHeader(const Response& res) {
    // The length is given because the set contains a NUL, at which a view made from the bare
    // literal would end.
    static const std::string_view kLineEnders("\r\n\0", 3);
    for (const auto& [name, value] : res.headers) {
        if (name.find_first_of(kLineEnders) != std::string::npos || value.find_first_of(kLineEnders) != std::string::npos) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace vakor::web
