// What a save of the recorder area sent: every field but the key may be left out, and a field
// left out is different from one sent empty. A left-out field keeps its stored value on a change
// and takes its default on an add; a sent one is written even when empty or 0. A member of the
// wrong type makes the whole request unreadable; null counts as left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/result.h"

namespace vakor::recorder {

struct ServerFields {
    std::optional<std::string> serverName, serverIp, username, password, thwPath;
    std::optional<std::int64_t> offlineProcessShare, itype;
    std::optional<bool> isActive, isShadow;
};

struct ServerRequest {
    std::string id;  // trimmed; empty means add
    ServerFields fields;
};

struct PathFields {
    std::optional<std::string> path, username, password;
    std::optional<std::int64_t> type;
    std::optional<bool> isShadow, isActive;
};

struct PathRequest {
    std::string id;        // trimmed; empty means add
    std::string serverId;  // trimmed; the owning server, used only when adding
    PathFields fields;
};

struct ChannelFields {
    std::optional<std::string> name, callcenterCo;
    std::optional<bool> faxDetection, mdcDetection;
    std::optional<std::int64_t> outputFileType, agc;
};

struct ChannelRequest {
    std::string id;  // trimmed; required
    ChannelFields fields;
};

Result<ServerRequest> readServerRequest(const nlohmann::json& body);
Result<PathRequest> readPathRequest(const nlohmann::json& body);
Result<ChannelRequest> readChannelRequest(const nlohmann::json& body);

// The mask the pages show for a stored password; sent back, it means "unchanged".
inline constexpr std::string_view kPasswordMask = "••••••";

// The password rule: a sent password is stored only when it is present, not blank and not the
// mask; what is stored is the cipher text of the trimmed password. nullopt: keep what is stored
// (or store "" on an add). An error when the cipher fails.
Result<std::optional<std::string>> passwordToStore(const std::optional<std::string>& sent);

}  // namespace vakor::recorder
