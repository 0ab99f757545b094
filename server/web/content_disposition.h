// The Content-Disposition value of a download: a plain ASCII name for every client and the real
// (UTF-8) name in the extended form (RFC 6266, RFC 5987) for the clients that read it.
#pragma once

#include <string>
#include <string_view>

namespace vakor::web {

// `attachment; filename="<ascii>"; filename*=UTF-8''<utf8 percent-encoded>`. In the ASCII name,
// every byte outside printable ASCII, a quote and a backslash become "_", so the value never
// breaks its quotes or its header line.
std::string attachmentDisposition(std::string_view asciiName, std::string_view utf8Name);

}  // namespace vakor::web
