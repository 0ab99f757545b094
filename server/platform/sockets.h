// The system's name resolver and a TCP connect with a time limit: the socket calls of POSIX and
// of Winsock behind one form. server/net/tcp_probe.h builds its deadlines on them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "server/core/result.h"

namespace vakor::platform {

// The numeric addresses of a host, each once, in the resolver's order. Blocks as long as the
// resolver takes.
Result<std::vector<std::string>> lookupHost(const std::string& host);

// Whether a TCP connection to the numeric address (no brackets) and port opens before
// `deadline`; closed at once, nothing sent.
bool connectsBefore(const std::string& address, int port, std::chrono::steady_clock::time_point deadline);

}  // namespace vakor::platform
