/*
 * Turns the records of call-center inputs into the JSON that the listing answers. Writing a layer
 * also runs the params overload, which leaves out settings without a value. Zero is split between
 * two helpers: a parity of 0 is written by putCode, a baud_rate of 0 is dropped by putNumber.
 */
#include "settings/cclayer/cclayer_records.h"

namespace vakor::cclayer {
namespace {

// Codes where 0 is a real choice: answered whenever the setting exists.
void putCode(nlohmann::ordered_json& json, const char* key, const std::optional<std::int64_t>& value) {
    if (value) json[key] = *value;
}

// Plain numbers where 0 is not a valid setting: 0 is answered as "not set".
void putNumber(nlohmann::ordered_json& json, const char* key, const std::optional<std::int64_t>& value) {
    if (value && *value != 0) json[key] = *value;
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const CCLayerParams& p) {
    json = nlohmann::ordered_json::object();
    // Written even when false, so params is never an empty object.
    json["is_active"] = p.isActive;
    putNumber(json, "baud_rate", p.baudRate);
    putNumber(json, "data_bit", p.dataBit);
    putCode(json, "parity", p.parity);
    putCode(json, "stop_bit", p.stopBit);
    putCode(json, "handshake", p.handshake);
    putCode(json, "rts", p.rts);
    putCode(json, "dtr", p.dtr);
    putNumber(json, "tcp_port", p.tcpPort);
    // The record holds only whether a password is stored, not its text, so nothing but the mask
    // can be written.
    if (p.hasPassword) json["tcp_password"] = std::string(kPasswordMask);
}

void to_json(nlohmann::ordered_json& json, const CCLayer& layer) {
    json = nlohmann::ordered_json{{"id", layer.id},
                                  {"port_type", layer.portType},
                                  {"port", layer.port},
                                  {"computer_name", layer.computerName},
                                  {"params", layer.params},
                                  {"format_count", layer.formatCount}};
}

}  // namespace vakor::cclayer
