// What a save of a call-center input sent. A member that is present and not null is given, 0
// included: 0 is a real choice for parity (Even), stop bits (None), handshake (None), RTS and
// DTR. For the baud rate, the data bits and the TCP port 0 is not a valid setting and counts as
// not given. The TCP password is given only when it is neither empty nor the mask. A member of
// the wrong type makes the whole request unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/result.h"

namespace vakor::cclayer {

struct LayerParamsSent {
    std::optional<bool> isActive;
    std::optional<std::int64_t> baudRate, dataBit, parity, stopBit, handshake, rts, dtr, tcpPort;
    std::optional<std::string> tcpPassword;  // as sent, untrimmed
};

struct LayerRequest {
    std::string id;  // trimmed; empty means add
    std::optional<std::string> portType;
    std::optional<std::string> port;          // trimmed
    std::optional<std::string> computerName;  // trimmed
    std::optional<LayerParamsSent> params;
};

Result<LayerRequest> readLayerRequest(const nlohmann::json& body);

}  // namespace vakor::cclayer
