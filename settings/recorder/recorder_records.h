// The records of the recorder area as the API answers them: servers with their storage paths,
// and recording channels. Passwords never appear here: only whether one is stored.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db/value_helpers.h"

namespace vakor::recorder {

struct RecorderPath {
    std::string id;
    std::string serverKey;  // VF_Id of the owning server; groups the paths, not answered
    std::string path;
    std::string username;
    bool hasPassword = false;
    std::int64_t type = 0;  // 0 audio archive, 1 final archive
    bool isShadow = false;
    bool isActive = false;
};

struct RecorderServer {
    std::string id;
    db::NullInt64 serverId;  // the number call rows and channels refer to
    std::string serverName;
    std::string serverIp;
    std::string username;
    bool hasPassword = false;
    db::NullInt64 offlineProcessShare;
    bool isActive = false;
    db::NullInt64 itype;
    std::string thwPath;
    bool isShadow = false;
    // Always false in the listing: probing every call table per listing would scan tables with
    // no index on the server number. Deleting a server runs the real check.
    bool used = false;
    std::vector<RecorderPath> paths;
};

struct RecorderChannel {
    std::string id;
    db::NullInt64 channelId;
    db::NullInt64 channelNum;
    std::string name;
    std::string serverName;  // "" when no server has the channel's RecordServerID
    db::NullInt64 cardId;
    std::string callcenterCo;
    bool faxDetection = false;
    bool mdcDetection = false;
    db::NullInt64 outputFileType;
    db::NullInt64 agc;
};

void to_json(nlohmann::ordered_json& json, const RecorderPath& path);
void to_json(nlohmann::ordered_json& json, const RecorderServer& server);
void to_json(nlohmann::ordered_json& json, const RecorderChannel& channel);

}  // namespace vakor::recorder
