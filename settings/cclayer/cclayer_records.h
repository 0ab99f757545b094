// The call-center inputs as the API answers them: a physical layer (a serial port of a computer
// or a TCP port of the exchange) with its communication parameters and how many message
// patterns it has. A parameter that has no setting row is left out of the answer; so is 0 for
// the baud rate, the data bits and the TCP port, where 0 is no valid setting. For parity, stop
// bits, handshake, RTS and DTR 0 is a real choice and is answered. The TCP password is never
// answered: only the mask when one is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vakor::cclayer {

inline constexpr std::string_view kSerialType = "SerialPort";
inline constexpr std::string_view kTcpType = "TcpIp";

// Shown in place of a stored TCP password; sent back, it means "keep the stored one".
inline constexpr std::string_view kPasswordMask = "••••••";

struct CCLayerParams {
    bool isActive = false;
    std::optional<std::int64_t> baudRate, dataBit, parity, stopBit, handshake, rts, dtr, tcpPort;
    bool hasPassword = false;
};

struct CCLayer {
    std::string id;
    std::string portType;
    std::string port;
    std::string computerName;
    CCLayerParams params;
    std::int64_t formatCount = 0;

    bool isTcp() const { return portType == kTcpType; }
};

void to_json(nlohmann::ordered_json& json, const CCLayerParams& params);
void to_json(nlohmann::ordered_json& json, const CCLayer& layer);

}  // namespace vakor::cclayer
