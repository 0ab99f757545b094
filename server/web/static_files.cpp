/*
 * Answers requests for compiled-in assets and rewrites page text so that it names those assets by
 * their current content tag. serveStatic finds the asset, picks its plain or gzip bytes from the
 * Accept-Encoding weights, sets the caching headers, and only then decides between a 304 and a
 * full body. withContentVersions is the other half of the long caching: the tag it writes after
 * ?v= is what serveStatic compares with the request's v before it grants the year.
 */
#include "server/web/static_files.h"

#include <array>
#include <cstdlib>
#include <optional>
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

// The weight of one Accept-Encoding element ("gzip;q=0.5" -> 0.5); 1 when none is given, 0 when
// it cannot be read.
double weightOf(std::string_view parameters) {
    for (const std::string& parameter : split(parameters, ';')) {
        std::string_view p = trim(parameter);
        // The size test comes first so that p[0] is never read from an empty view. Spaces around
        // the equals sign are allowed: "q = 0.5" leaves "= 0.5" after the q, and then "0.5". A
        // longer name that starts with q fails the "=" test and is passed over.
        if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || trim(p.substr(1)).substr(0, 1) != "=") continue;
        std::string value(trim(trim(p.substr(1)).substr(1)));
        char* end = nullptr;
        double weight = std::strtod(value.c_str(), &end);
        // The whole value must be a number: "x" reads nothing and "0.5x" leaves text behind, and
        // both count as 0, a refusal.
        return end == value.c_str() || *end != '\0' ? 0 : weight;
    }
    return 1;
}

}  // namespace

std::string contentTypeFor(std::string_view fileName) {
    for (const auto& [ending, type] : kContentTypes) {
        if (endsWith(fileName, ending)) return std::string(type);
    }
    return "application/octet-stream";
}

bool acceptsGzip(std::string_view acceptEncoding) {
    std::optional<double> named;
    std::optional<double> any;
    for (const std::string& element : split(acceptEncoding, ',')) {
        std::string_view e = trim(element);
        auto semicolon = e.find(';');
        std::string_view coding = trim(e.substr(0, semicolon));
        double weight = semicolon == std::string_view::npos ? 1 : weightOf(e.substr(semicolon + 1));
        if (iequals(coding, "gzip") || iequals(coding, "x-gzip")) named = weight;
        if (coding == "*") any = weight;
    }
    // An explicit gzip element outranks the wildcard wherever it stands: "*, gzip;q=0" gives any =
    // 1 and named = 0, so the answer is no. With neither present the weight is 0.
    return named ? *named > 0 : any.value_or(0) > 0;
}

bool tagMatches(std::string_view ifNoneMatch, std::string_view tag) {
    if (trim(ifNoneMatch) == "*") return true;
    for (const std::string& element : split(ifNoneMatch, ',')) {
        std::string_view candidate = trim(element);
        if (startsWith(candidate, "W/")) candidate.remove_prefix(2);
        if (candidate == tag) return true;
    }
    return false;
}

void serveStatic(const Request& req, Response& res) {
    std::string rest = req.pathParam("filepath");
    if (startsWith(rest, "/")) rest.erase(0, 1);
    // "/css/style.css" is looked up as "static/css/style.css". Just one leading slash is dropped,
    // and an empty rest is refused before the lookup.
    auto asset = rest.empty() ? std::nullopt : embedded::findAsset("static/" + rest);
    if (!asset) {
        res.text(404, "File not found");
        return;
    }
    bool gzip = !asset->gzip.empty() && acceptsGzip(req.header("Accept-Encoding").value_or(""));
    // Each form of the file has a tag of its own, as their bytes differ.
    std::string tag = "\"" + std::string(asset->tag) + (gzip ? "-gz\"" : "\"");
    // Only the version the pages give (the content tag) is kept for a year: an address with
    // another version may name bytes that have since changed.
    bool versioned = req.queryValue("v").value_or("") == asset->tag;
    // These headers are set before the If-None-Match test so that a 304 carries them too.
    res.setHeader("ETag", tag);
    res.setHeader("Cache-Control", versioned ? kVersionedCacheControl : kPlainCacheControl);
    if (!asset->gzip.empty()) res.setHeader("Vary", "Accept-Encoding");
    if (auto known = req.header("If-None-Match"); known && tagMatches(*known, tag)) {
        res.status = 304;
        return;
    }
    res.lasting(200, gzip ? asset->gzip : asset->data, contentTypeFor(rest));
    if (gzip) res.setHeader("Content-Encoding", "gzip");
}

std::string withContentVersions(std::string_view page) {
    constexpr std::string_view kPrefix = "/static/";
    constexpr std::string_view kVersion = "?v=";
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    while (true) {
        auto start = page.find(kPrefix, at);
        if (start == std::string_view::npos) break;
        auto end = page.find_first_of("\"' ()<>", start);
        if (end == std::string_view::npos) end = page.size();
        std::string_view address = page.substr(start, end - start);
        auto question = address.find(kVersion);
        // The leading slash is dropped to get the embedded name: in "/static/js/app.js?v=34"
        // question is 17, so the 16 characters from index 1 are "static/js/app.js".
        auto asset = question == std::string_view::npos
                         ? std::nullopt
                         : embedded::findAsset(address.substr(1, question - 1));
        out.append(page.substr(at, start - at));
        if (asset) {
            out.append(address.substr(0, question + kVersion.size()));
            out.append(asset->tag);
        } else {
            out.append(address);
        }
        // The prefix holds none of the stop characters, so end lies past start and each round
        // moves forward.
        at = end;
    }
    out.append(page.substr(at));
    return out;
}

}  // namespace vakor::web
