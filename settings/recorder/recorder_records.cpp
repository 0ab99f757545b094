/*
 * Turns servers, storage paths and channels into the JSON objects that the API answers.
 * nlohmann::json finds these overloads by argument-dependent lookup, so they must stay in the
 * namespace of the record types. The server overload relies on the path overload for its nested
 * list. Members are answered in the order written here, because ordered_json keeps insertion
 * order.
 */
#include "settings/recorder/recorder_records.h"

namespace vakor::recorder {

void to_json(nlohmann::ordered_json& json, const RecorderPath& path) {
    json = nlohmann::ordered_json{
        {"id", path.id},           {"path", path.path},           {"username", path.username},
        {"has_password", path.hasPassword}, {"type", path.type}, {"is_shadow", path.isShadow},
        {"is_active", path.isActive},
    };
}

void to_json(nlohmann::ordered_json& json, const RecorderServer& server) {
    json = nlohmann::ordered_json{
        {"id", server.id},
        {"server_id", server.serverId},
        {"server_name", server.serverName},
        {"server_ip", server.serverIp},
        {"username", server.username},
        {"has_password", server.hasPassword},
        {"offline_process_share", server.offlineProcessShare},
        {"is_active", server.isActive},
        {"itype", server.itype},
        {"thw_path", server.thwPath},
        {"is_shadow", server.isShadow},
        {"used", server.used},
        {"paths", server.paths},
    };
    if (server.paths.empty()) json["paths"] = nlohmann::ordered_json::array();
}

// A number that is not set, such as the gain, is answered as null, so a reader can tell it from a
// stored 0.
void to_json(nlohmann::ordered_json& json, const RecorderChannel& channel) {
    json = nlohmann::ordered_json{
        {"id", channel.id},
        {"channel_id", channel.channelId},
        {"channel_num", channel.channelNum},
        {"name", channel.name},
        {"server_name", channel.serverName},
        {"card_id", channel.cardId},
        {"callcenter_co", channel.callcenterCo},
        {"fax_detection", channel.faxDetection},
        {"mdc_detection", channel.mdcDetection},
        {"output_file_type", channel.outputFileType},
        {"agc", channel.agc},
    };
}

}  // namespace vakor::recorder
