#include "server/db/odbc/odbc_connection_string.h"

#include <utility>
#include <vector>

#include "server/core/strings.h"

namespace vakor::db::odbc {
namespace {

bool isFreeTds(std::string_view driver) { return asciiLower(driver).find("freetds") != std::string::npos; }

}  // namespace

std::string quoteValue(std::string_view value) {
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    quoted += '}';
    return quoted;
}

ServerAddress parseDataSource(std::string_view dataSource) {
    ServerAddress address;
    std::string_view rest = trim(dataSource);
    auto comma = rest.find(',');
    if (comma != std::string_view::npos) {
        address.port = std::string(trim(rest.substr(comma + 1)));
        rest = trim(rest.substr(0, comma));
    }
    auto backslash = rest.find('\\');
    if (backslash != std::string_view::npos) {
        address.instance = std::string(rest.substr(backslash + 1));
        rest = rest.substr(0, backslash);
    }
    address.host = std::string(rest);
    return address;
}

Result<std::string> buildConnectionString(const ConnectionSettings& settings) {
    ServerAddress address = parseDataSource(settings.dataSource);
    std::string server = address.host + (address.instance.empty() ? "" : "\\" + address.instance);
    bool freeTds = isFreeTds(settings.odbcDriver);

    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back("DRIVER", settings.odbcDriver);
    if (freeTds) {
        // FreeTDS takes the port as a keyword of its own; given, it wins over the instance name.
        pairs.emplace_back("SERVER", server);
        if (!address.port.empty()) pairs.emplace_back("PORT", address.port);
    } else {
        pairs.emplace_back("SERVER", server + (address.port.empty() ? "" : "," + address.port));
    }
    pairs.emplace_back("DATABASE", settings.catalog);
    pairs.emplace_back("UID", settings.userId);
    pairs.emplace_back("PWD", settings.password);
    pairs.emplace_back("Encrypt", "yes");
    pairs.emplace_back("TrustServerCertificate", settings.verifyServerCertificate ? "no" : "yes");
    // FreeTDS 1.3 reads its own spelling of the encryption switch and ignores Encrypt.
    if (freeTds) pairs.emplace_back("Encryption", "require");

    std::string text;
    for (const auto& [key, value] : pairs) {
        if (value.find("};") != std::string::npos) {
            return Error{"connection string: the value of " + key + " holds \"};\", which the ODBC driver cannot take"};
        }
        if (value.find('\0') != std::string::npos) {
            return Error{"connection string: the value of " + key + " holds a NUL character"};
        }
        text += key + "=" + quoteValue(value) + ";";
    }
    return text;
}

}  // namespace vakor::db::odbc
