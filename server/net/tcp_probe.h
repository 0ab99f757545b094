// Reaching a host from this machine: resolving its name and trying its TCP port, each within a
// limit, without sending anything. The connection tests of the settings pages use it.
// The socket calls themselves are the platform layer's (server/platform/sockets.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "server/core/result.h"

namespace vakor::net {

// How long a name may take to resolve: a resolver that does not answer must not hold a request
// for the minutes its own retries can take.
inline constexpr std::chrono::seconds kResolveDeadline{5};
// How long a TCP port may take to accept a connection.
inline constexpr std::chrono::seconds kConnectTimeout{3};

// The addresses of a host as numeric text ("10.0.0.5", "::1"), in the order the resolver gives
// them, each once. An address written as text resolves to itself. An error when the name does not
// resolve or no answer came within `deadline`; a lookup still running then goes on by itself
// and its answer is dropped.
Result<std::vector<std::string>> resolveHost(const std::string& host, std::chrono::milliseconds deadline);

// The same with another lookup in place of the system's resolver (tests of the deadline).
using HostLookup = std::function<Result<std::vector<std::string>>(const std::string& host)>;
Result<std::vector<std::string>> resolveHostWith(const HostLookup& lookup, const std::string& host,
                                                 std::chrono::milliseconds deadline);

// Whether a TCP connection to the numeric address (IPv4 or IPv6, brackets allowed) and port opens
// within `limit`. The connection is closed at once; nothing is sent.
bool tcpPortOpen(const std::string& address, int port, std::chrono::milliseconds limit);

}  // namespace vakor::net
