// The administrator list: the nicknames that may use the settings pages and APIs. Taken from
// VAKOR_ADMIN_USERS, else from AdminUsers in the recorder's configuration file; loaded once per
// process. An empty list makes every signed-in user an administrator.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace vakor::auth {

inline constexpr const char* kAdminUsersEnv = "VAKOR_ADMIN_USERS";

// Splits a comma-separated list, trims each name, lower-cases it (Unicode simple mapping) and
// drops empty names.
std::set<std::string> parseAdminList(std::string_view text);

// The trimmed text of the AdminUsers element directly below the root of the configuration file:
// its leading character data up to its first child element, comments skipped. Empty when the
// file cannot be read or parsed or holds no such element.
std::string adminUsersFromConfig(const std::string& configPath);

// The environment value when it is given and not empty, else the configuration file's element.
std::set<std::string> loadAdminList(const char* envValue, const std::string& configPath);

class AdminList {
public:
    explicit AdminList(std::set<std::string> names) : names_(std::move(names)) {}

    // Everyone is an administrator when the list is empty; otherwise the nickname, trimmed and
    // lower-cased, must be on it.
    bool allows(std::string_view nickname) const;
    bool empty() const { return names_.empty(); }
    const std::set<std::string>& names() const { return names_; }

private:
    std::set<std::string> names_;
};

// The process-wide list, loaded on first use from the environment and <exeDir>/Config; later
// calls return the same list whatever exeDir they pass.
const AdminList& administrators(const std::string& exeDir);

}  // namespace vakor::auth
