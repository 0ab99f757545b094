// One HTTP answer as feature code writes it: status, headers and either a body in memory or a
// slice of a file that the HTTP module streams in bounded chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vakor::web {

// A byte range of a file on disk, streamed without reading it whole.
struct FileSlice {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<FileSlice> file;

    void setHeader(const std::string& name, std::string value);
    std::optional<std::string> header(std::string_view name) const;

    // Ready-made answers, so every handler writes them one way.
    void json(int statusCode, const nlohmann::json& value);
    void json(int statusCode, const nlohmann::ordered_json& value);
    // {"error": message}
    void jsonError(int statusCode, const std::string& message);
    void text(int statusCode, std::string content, std::string contentType = "text/plain; charset=utf-8");
    void html(int statusCode, std::string content);
    void redirect(int statusCode, const std::string& location);
};

// The name of the first header whose name or value holds a CR, LF or NUL, any of which would end
// the header line and let the rest start a header of its own; nullopt when every header is safe.
// The HTTP module refuses to send such an answer.
std::optional<std::string> firstUnsafeHeader(const Response& res);

}  // namespace vakor::web
