// Redirect targets built from what a client sent. A request path arrives percent-decoded, so it
// is encoded again before it goes into a Location header: no decoded control character (a CR
// LF that would start a header of the client's choosing) ever reaches the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/web/allowed_hosts.h"
#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

// Every byte but the unreserved characters, "/" and the sub-delimiters ":@!$&'()*+,;=" is
// percent-encoded ("%" itself too).
std::string encodePathForLocation(std::string_view decodedPath);

// The query string of the request target, "?" included; empty when there is none.
std::string rawQuery(const Request& req);

// The https:// address of a request that came over plain HTTP: the Host's name, the HTTPS port
// (left out when it is 443) and the request's own target. Nullopt when the Host header is
// missing or not a host name, or the target is not a path.
std::optional<std::string> httpsLocation(const Request& req, std::uint16_t httpsPort);

// The whole answer of the plain-HTTP port beside an HTTPS server: 301 to the HTTPS address for
// GET and HEAD, 308 (which keeps the method and body) for the rest; 400 for a host that is not
// allowed or not a host name.
void answerHttpsRedirect(const Request& req, Response& res, std::uint16_t httpsPort, const AllowedHosts& allowed);

}  // namespace vakor::web
