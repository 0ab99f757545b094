// GET /static/*filepath: files of the compiled-in static/ folder, served as a static server
// serves them: the gzip copy made at build time to clients that accept gzip (Vary:
// Accept-Encoding), an entity tag with a 304 answer to a matching If-None-Match, and the
// versioned addresses the pages use (?v=<the file's content tag>) cached for a year. A request costs one lookup:
// nothing is read from disk, compressed, hashed or copied while it is answered.
#pragma once

#include <string>
#include <string_view>

#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

inline constexpr const char* kVersionedCacheControl = "public, max-age=31536000, immutable";
// Unversioned addresses are kept but asked about again (a 304 when unchanged).
inline constexpr const char* kPlainCacheControl = "no-cache";

std::string contentTypeFor(std::string_view fileName);
// Whether an Accept-Encoding value takes gzip: named (or "x-gzip"), or through "*" when gzip is
// not named, with a weight above zero.
bool acceptsGzip(std::string_view acceptEncoding);
// Whether an If-None-Match value is "*" or lists the tag, weak or strong.
bool tagMatches(std::string_view ifNoneMatch, std::string_view tag);
void serveStatic(const Request& req, Response& res);

// A page's text with every "/static/<file>?v=<anything>" address of an embedded file given that
// file's content tag as its version; other text is unchanged. A browser keeps a versioned file
// for a year, so the version must change whenever the bytes do: the tag does by itself, a number
// written in a template would not.
std::string withContentVersions(std::string_view page);

}  // namespace vakor::web
