#include "server/web/static_files.h"

#include <array>
#include <utility>

#include "server/core/strings.h"
#include "server/embedded/embedded_files.h"

namespace vakor::web {
namespace {

// First match wins; the endings are case-sensitive. Fonts are served by the program itself
// (sites are often offline), so woff2 has its own type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kContentTypes{{
    {".css", "text/css"},
    {".js", "application/javascript"},
    {".html", "text/html"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
}};

}  // namespace

std::string contentTypeFor(std::string_view fileName) {
    for (const auto& [ending, type] : kContentTypes) {
        if (endsWith(fileName, ending)) return std::string(type);
    }
    return "application/octet-stream";
}

void serveStatic(const Request& req, Response& res) {
    std::string rest = req.pathParam("filepath");
    if (startsWith(rest, "/")) rest.erase(0, 1);
    auto data = rest.empty() ? std::nullopt : embedded::find("static/" + rest);
    if (!data) {
        res.text(404, "File not found");
        return;
    }
    res.text(200, std::string(*data), contentTypeFor(rest));
}

}  // namespace vakor::web
