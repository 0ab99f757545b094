// The recorder's configuration file Config/VakorServer.xml: its encrypted connection string,
// turned into the settings the database layer opens.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "server/core/result.h"
#include "server/db/connection_settings.h"

namespace vakor::config {

inline constexpr const char* kConfigFile = "Config/VakorServer.xml";

// key=value pairs separated by ";"; keys trimmed, spaces removed, lower-cased; later pairs win.
std::map<std::string, std::string> parseConnStr(std::string_view text);

// The text of the shallowest (then first) element of that name below the root; nullopt-like
// error "<Name> node not found" when there is none.
Result<std::string> findElementText(std::string_view xml, const std::string& name);

// Reads, decrypts and checks the connection string (the cipher key must be installed). Logs
// the "Config loaded" lines; never logs the password.
Result<db::ConnectionSettings> loadConfig(const std::string& exeDir);

}  // namespace vakor::config
