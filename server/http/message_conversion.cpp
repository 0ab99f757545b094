/*
 * Copies a Beast request into the project's Request, and a Response's status and headers into a
 * Beast header. The target is split at '?', '&' and '=' before anything is decoded, so an escaped
 * separator stays part of its key or value.
 */
#include "server/http/message_conversion.h"

#include "server/core/strings.h"

namespace vakor::http {
namespace http = boost::beast::http;

web::Request toRequest(BeastRequest&& message, const std::string& peerAddress) {
    web::Request req;
    req.method = std::string(message.method_string());
    req.target = std::string(message.target());
    std::string_view target(message.target().data(), message.target().size());
    auto question = target.find('?');
    req.path = urlDecode(target.substr(0, question), false);
    if (question != std::string_view::npos) {
        for (const auto& pair : split(target.substr(question + 1), '&')) {
            if (pair.empty()) continue;
            auto eq = pair.find('=');
            std::string key = urlDecode(pair.substr(0, eq), true);
            // Only the first '=' splits: a=b=c gives key a and value b=c. A pair without '=' is
            // all key, with an empty value.
            std::string value = eq == std::string::npos ? std::string() : urlDecode(pair.substr(eq + 1), true);
            req.query.emplace_back(std::move(key), std::move(value));
        }
    }
    for (const auto& field : message) {
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    req.body = std::move(message.body());
    req.peerAddress = peerAddress;
    return req;
}

void copyHead(const web::Response& res, unsigned version, http::response_header<>& head) {
    head.version(version);
    head.result(static_cast<unsigned>(res.status));
    // insert adds a field beside one of the same name, where set would replace it.
    for (const auto& [name, value] : res.headers) head.insert(name, value);
}

}  // namespace vakor::http
