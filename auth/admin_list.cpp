/*
 * Builds the set of administrator names and answers whether a nickname is in it. The text comes
 * from one source, the environment or the configuration file, and parseAdminList reduces it to
 * trimmed lower-case names. AdminList::allows treats the nickname the same way before looking it
 * up, so both sides must keep using the same trimming and case mapping. The set is loaded once and
 * shared by the isAdmin checks and the start-up warning.
 */
#include "auth/admin_list.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include <pugixml.hpp>

#include "auth/auth_handlers.h"
#include "server/config/config.h"
#include "server/core/log.h"
#include "server/core/strings.h"

namespace vakor::auth {
namespace {

// Lower-cases code point by code point with the simple mapping; bytes that are not valid UTF-8
// are kept as they are.
std::string unicodeLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence but has already moved `at`
        // past it, so the loop still advances and the skipped bytes are copied over.
        if (c < 0) {
            out.append(text.substr(start, at - start));
            continue;
        }
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t written = 0;
        // Safe: the buffer holds any code point, and u_tolower gives a valid one.
        U8_APPEND_UNSAFE(encoded, written, u_tolower(c));
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
    }
    return out;
}

}  // namespace

std::set<std::string> parseAdminList(std::string_view text) {
    std::set<std::string> names;
    for (const std::string& item : split(text, ',')) {
        std::string name = unicodeLower(trim(item));
        // Lower-casing comes before the insert, so "admin,ADMIN" ends up as one entry.
        if (!name.empty()) names.insert(std::move(name));
    }
    return names;
}

std::string adminUsersFromConfig(const std::string& configPath) {
    pugi::xml_document doc;
    // A parse error can leave a partly built tree in doc, so the result is checked before anything
    // is read from it.
    if (!doc.load_file(configPath.c_str())) return "";
    pugi::xml_node element = doc.document_element().child("AdminUsers");
    std::string text;
    // The default parse drops comments, so only character data and child elements remain.
    for (pugi::xml_node child : element.children()) {
        // Text after a child element is not read: "admin<Extra>bob</Extra>,carol" gives "admin".
        if (child.type() == pugi::node_element) break;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return trimCopy(text);
}

std::set<std::string> loadAdminList(const char* envValue, const std::string& configPath) {
    // The test is on the raw text, so a value such as ", ," still counts as given: it yields an
    // empty list and the file is not consulted.
    if (envValue != nullptr && envValue[0] != '\0') return parseAdminList(envValue);
    return parseAdminList(adminUsersFromConfig(configPath));
}

bool AdminList::allows(std::string_view nickname) const {
    if (names_.empty()) return true;
    return names_.count(unicodeLower(trim(nickname))) != 0;
}

const AdminList& administrators(const std::string& exeDir) {
    static std::once_flag adminUsersOnce;
    static std::optional<AdminList> adminUsersSet;
    // Concurrent first calls wait here until one of them has filled the list. Later changes to the
    // environment or the file take effect after a restart.
    std::call_once(adminUsersOnce, [&] {
        std::string configPath = (std::filesystem::path(exeDir) / config::kConfigFile).string();
        adminUsersSet.emplace(loadAdminList(std::getenv(kAdminUsersEnv), configPath));
    });
    return *adminUsersSet;
}

bool isAdmin(const AppContext& app, std::string_view nickname) {
    return administrators(app.exeDir).allows(nickname);
}

bool isAdmin(const AppContext& app, const web::Request& req) { return isAdmin(app, sessionNick(req)); }

void warnIfNoAdministrators(const AppContext& app) {
    if (!administrators(app.exeDir).empty()) return;
    logWrite(LogLevel::Warn,
             "ADMIN_LIST_EMPTY | No administrators named in %s or %s: every signed-in user may change "
             "the settings",
             kAdminUsersEnv, config::kConfigFile);
}

}  // namespace vakor::auth
