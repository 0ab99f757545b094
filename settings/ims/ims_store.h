// Every statement of the IMS area: the version announcements of the IMS component in
// tblIMS_Version. Only rows of the project VakorIMS are read or written, and rows are only ever
// added: the newest (largest iId) is the current announcement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/value_helpers.h"

namespace vakor::ims {

struct ImsVersion {
    db::NullInt64 id;
    std::string projectName;
    std::string version;
    std::string newVerPath;
    std::string msg;
    std::string filePath;
    std::string userName;
};

// The seven fields, texts trimmed; `id` null for no row.
void to_json(nlohmann::ordered_json& json, const ImsVersion& version);

struct NewImsVersion {
    std::string version;  // stored trimmed
    std::string newVerPath;
    std::string msg;  // stored as typed
    std::string filePath;
};

bool imsTableExists(db::Execer& db);

// The newest announcement of VakorIMS; nullopt when there is none.
Result<std::optional<ImsVersion>> newestImsVersion(db::Execer& db);

// Adds one announcement of VakorIMS recorded by `userName`; gives the rows inserted.
Result<std::int64_t> addImsVersion(db::Execer& db, const NewImsVersion& sent, const std::string& userName);

}  // namespace vakor::ims
