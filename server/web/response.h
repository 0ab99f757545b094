// One HTTP answer as feature code writes it: status, headers and either a body in memory, a
// slice of a file that the HTTP module streams in bounded chunks, or a body the handler produces
// piece by piece.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// What a body producer did with one call.
enum class BodyPiece {
    More,    // a piece was appended; call again
    Last,    // the piece appended (possibly none) ends the body
    Failed,  // the body cannot be finished: the connection is cut so the client sees it incomplete
};

// Produces a body piece by piece: each call appends the next piece to `out` (empty on entry).
// The HTTP module calls it on the worker pool, one call at a time, and asks for the next piece
// only once the previous one has been written, so a slow client slows the producer and memory
// stays one piece. When the client goes away the producer is dropped without further calls; what
// it captured is destroyed then, so its destructor can tell an abandoned body from a finished one.
using BodyProducer = std::function<BodyPiece(std::string& out)>;

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Bytes that live as long as the process (the compiled-in files): sent in place of `body`
    // when not empty, without a copy.
    std::string_view lastingBody;
    std::optional<FileSlice> file;
    BodyProducer producer;  // when set, the body is sent chunked as it comes; `body` is unused

    void setHeader(const std::string& name, std::string value);
    std::optional<std::string> header(std::string_view name) const;

    // Ready-made answers, so every handler writes them one way.
    void json(int statusCode, const nlohmann::json& value);
    void json(int statusCode, const nlohmann::ordered_json& value);
    // A JSON body serialised before (by jsonText), answered as json() would answer it.
    void serialisedJson(int statusCode, std::string body);
    // {"error": message}
    void jsonError(int statusCode, const std::string& message);
    void text(int statusCode, std::string content, std::string contentType = "text/plain; charset=utf-8");
    void html(int statusCode, std::string content);
    // As text, for bytes that live as long as the process (see lastingBody).
    void lasting(int statusCode, std::string_view content, std::string contentType);
    void redirect(int statusCode, const std::string& location);
    // Status and content type of a body made by `produce` (see BodyProducer).
    void stream(int statusCode, std::string contentType, BodyProducer produce);
};

// The body json() sends for `value`: for an answer made once and sent many times.
std::string jsonText(const nlohmann::ordered_json& value);

// The name of the first header whose name or value holds a CR, LF or NUL, any of which would end
// the header line and let the rest start a header of its own; nullopt when every header is safe.
// The HTTP module refuses to send such an answer.
std::optional<std::string> firstUnsafeHeader(const Response& res);

}  // namespace vakor::web
