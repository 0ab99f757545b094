/*
 * Builds the database settings from an encrypted connection string in an XML file and from
 * environment variables. loadConfig runs the steps in order: findElementText gets the stored text,
 * decryptVakor opens it with the installed key, parseConnStr splits it, and then the required
 * names are checked and defaults and options added. The first step that fails ends the load with
 * its error. The two parsing functions work on text alone, so they can be used without a file or a
 * key.
 */
#include "server/config/config.h"

#include <pugixml.hpp>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/config/cipher.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/platform/odbc_driver.h"

namespace vakor::config {
namespace {

// The port follows the server name after a comma, so the constant carries the comma with it.
constexpr const char* kDefaultPort = ",1433";
// A day: longer is a typing error rather than a limit.
constexpr long long kMaxStatementTimeoutSeconds = 86400;

// Leading character data of an element up to its first child element, comments skipped.
std::string leadingText(const pugi::xml_node& element) {
    std::string text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) break;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    // Trimming happens after the pieces are joined, so spaces around a skipped comment stay inside
    // the text.
    return trimCopy(text);
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty value counts as unset.
    return value == nullptr || *value == '\0' ? fallback : std::string(value);
}

// VAKOR_SQL_TIMEOUT: whole seconds, 0 for no limit; unset keeps the default.
Result<std::chrono::seconds> statementTimeoutFromEnv(std::chrono::seconds fallback) {
    std::string text = envOr("VAKOR_SQL_TIMEOUT", "");
    if (text.empty()) return fallback;
    long long seconds = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character that does not belong to the number, so "30s" would
    // yield 30; requiring the end of the text refuses it. Leading spaces are not skipped either,
    // so " 30" fails as well.
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > kMaxStatementTimeoutSeconds) {
        return Error{"VAKOR_SQL_TIMEOUT must be whole seconds from 0 to " + std::to_string(kMaxStatementTimeoutSeconds) +
                     ", not \"" + text + "\""};
    }
    return std::chrono::seconds{seconds};
}

}  // namespace

std::map<std::string, std::string> parseConnStr(std::string_view text) {
    std::map<std::string, std::string> pairs;
    // Quotes have no special meaning here: every semicolon ends a pair, even inside a value.
    for (const auto& piece : split(text, ';')) {
        auto pair = trim(piece);
        // Only the first "=" divides the pair, so "Password=a=b=c" keeps the value "a=b=c".
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key;
        // Dropping inner spaces makes "Data Source" and "DataSource" the same key, "datasource",
        // which is the spelling loadConfig looks up.
        for (char c : trim(pair.substr(0, eq))) {
            if (c != ' ') key += c;
        }
        if (key.empty()) continue;
        pairs[asciiLower(key)] = trimCopy(pair.substr(eq + 1));
    }
    return pairs;
}

Result<std::string> findElementText(std::string_view xml, const std::string& name) {
    pugi::xml_document doc;
    // Comments are kept as nodes of their own, which leadingText steps over. The nodes belong to
    // doc, so the text has to be returned as a copy.
    auto parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_comments);
    if (!parsed) return Error{"XML parse failed: " + std::string(parsed.description())};
    pugi::xml_node root = doc.document_element();
    if (!root) return Error{"<" + name + "> node not found"};
    // Breadth first below the root: shallower elements first, then document order.
    std::deque<pugi::xml_node> queue;
    // The search starts with the root's children, so a root element of the wanted name is not a
    // match.
    for (auto child : root.children()) {
        if (child.type() == pugi::node_element) queue.push_back(child);
    }
    while (!queue.empty()) {
        pugi::xml_node node = queue.front();
        queue.pop_front();
        if (name == node.name()) return leadingText(node);
        // Children join the back of the queue while nodes are taken from the front, so a whole
        // level is examined before the next one down.
        for (auto child : node.children()) {
            if (child.type() == pugi::node_element) queue.push_back(child);
        }
    }
    return Error{"<" + name + "> node not found"};
}

Result<db::ConnectionSettings> loadConfig(const std::string& exeDir) {
    std::filesystem::path path = std::filesystem::path(exeDir.empty() ? "." : exeDir) / kConfigFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || ec) return Error{"Config file not found: " + path.string()};
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    if (!file && !file.eof()) return Error{"read config: cannot read " + path.string()};

    auto stored = findElementText(content.str(), "ConnectionString");
    if (!stored) return stored.error();
    auto plain = decryptVakor(*stored);
    if (!plain) return wrap("decrypt failed", plain.error());

    auto pairs = parseConnStr(*plain);
    // Looking up an absent name with [] gives an empty string, so a missing entry and an empty one
    // are treated alike. The password is not among the required values and may be empty.
    db::ConnectionSettings settings;
    settings.dataSource = pairs["datasource"];
    settings.catalog = pairs["initialcatalog"];
    settings.userId = pairs["userid"];
    settings.password = pairs["password"];
    if (settings.dataSource.empty() || settings.catalog.empty() || settings.userId.empty()) {
        return Error{"Incomplete connection string: SERVER=" + settings.dataSource + ", DATABASE=" +
                     settings.catalog + ", USER=" + settings.userId};
    }
    // A comma means that a port is already given, so "db1" becomes "db1,1433" while "db1,1500"
    // stays. A "sqlite:" source has no port to add.
    if (settings.dataSource.find(',') == std::string::npos && !startsWith(settings.dataSource, "sqlite:")) {
        settings.dataSource += kDefaultPort;
    }
    settings.exeDir = exeDir;
    settings.odbcDriver = envOr("VAKOR_ODBC_DRIVER", platform::kDefaultOdbcDriver);
    // Only the exact value "1" turns verification on; "true" or "yes" leaves it off.
    settings.verifyServerCertificate = envOr("VAKOR_DB_VERIFY_CERT", "") == "1";
    settings.caFile = envOr("VAKOR_DB_CA_FILE", "");
    // The settings' own default serves as the fallback, so it is kept when the variable is unset.
    // A malformed value ends the load and is not replaced by the default.
    auto timeout = statementTimeoutFromEnv(settings.statementTimeout);
    if (!timeout) return timeout.error();
    settings.statementTimeout = *timeout;

    logWrite(LogLevel::Info, "Config loaded successfully from Config/VakorServer.xml");
    logWrite(LogLevel::Info, "Connection: SERVER=%s, DATABASE=%s, USER=%s", settings.dataSource.c_str(),
             settings.catalog.c_str(), settings.userId.c_str());
    return settings;
}

}  // namespace vakor::config
