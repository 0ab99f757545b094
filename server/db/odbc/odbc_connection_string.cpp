/*
 * Turns the connection settings into the text that the ODBC driver takes. buildConnectionString
 * splits the data source, collects keyword pairs for the kind of driver and has join quote them,
 * since FreeTDS reads quoted values differently from other drivers. When FreeTDS is to verify the
 * server's certificate, the address and the TLS settings go into a configuration section instead,
 * and the connection string only names that section. A value that cannot be carried faithfully
 * gives an error rather than an altered string.
 */
#include "server/db/odbc/odbc_connection_string.h"

#include <utility>
#include <vector>

#include "server/core/strings.h"

namespace vakor::db::odbc {
namespace {

// Used both in the configuration section and in the TDS_Version keyword, so the two FreeTDS routes
// speak the same protocol.
constexpr const char* kFreeTdsProtocol = "7.4";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The ODBC rule: braces, every "}" doubled.
std::string bracedDoubled(std::string_view value) {
    // For example p}w becomes {p}}w}, which the driver reads back as p}w.
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

// FreeTDS's reading (see the header): bare when it holds no ";" and does not start with "{",
// else braced without doubling; nullopt-like empty result when it cannot be carried.
Result<std::string> freeTdsValue(const std::string& key, std::string_view value) {
    // Such a value holds a semicolon and so could only go in braces, where its own \"};\" would
    // end it early.
    if (value.find("};") != std::string_view::npos) {
        return Error{"connection string: the value of " + key + " holds \"};\", which FreeTDS cannot take"};
    }
    // So ab stays ab, and a;b becomes {a;b}. A leading brace would be read as the start of a
    // quoted value, hence the second condition.
    if (value.find(';') == std::string_view::npos && (value.empty() || value.front() != '{')) return std::string(value);
    return "{" + std::string(value) + "}";
}

Result<std::string> join(const Pairs& pairs, bool freeTds) {
    std::string text;
    for (const auto& [key, value] : pairs) {
        if (value.find('\0') != std::string::npos) {
            // The message names the keyword and never the value, which may be the password.
            return Error{"connection string: the value of " + key + " holds a NUL character"};
        }
        if (!freeTds) {
            text += key + "=" + bracedDoubled(value) + ";";
            continue;
        }
        auto written = freeTdsValue(key, value);
        if (!written) return written.error();
        text += key + "=" + *written + ";";
    }
    return text;
}

// A FreeTDS configuration file section; its values are whole lines.
Result<std::string> freeTdsConfig(const ServerAddress& address, const ConnectionSettings& settings) {
    Pairs lines = {{"host", address.host}};
    // A port settles the address by itself, so the instance is written only when there is none.
    if (!address.port.empty()) {
        lines.emplace_back("port", address.port);
    } else if (!address.instance.empty()) {
        lines.emplace_back("instance", address.instance);
    }
    lines.emplace_back("tds version", kFreeTdsProtocol);
    lines.emplace_back("encryption", "require");
    // The word system makes FreeTDS use the certificate authorities of the operating system.
    lines.emplace_back("ca file", settings.caFile.empty() ? "system" : settings.caFile);
    lines.emplace_back("check certificate hostname", "yes");
    std::string text = "[" + std::string(kFreeTdsSection) + "]\n";
    for (const auto& [key, value] : lines) {
        // A line break inside a value would begin a new line, which would be read as a further
        // setting.
        if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos) {
            return Error{"FreeTDS configuration: the " + key + " value holds a line break"};
        }
        text += "\t" + key + " = " + value + "\n";
    }
    return text;
}

}  // namespace

bool isFreeTds(std::string_view driver) { return asciiLower(driver).find("freetds") != std::string::npos; }

// Splits host\instance,port: db1\INST,1433 gives host db1, instance INST and port 1433. Absent
// parts stay empty, and the port is kept as text without a check that it is a number.
ServerAddress parseDataSource(std::string_view dataSource) {
    ServerAddress address;
    std::string_view rest = trim(dataSource);
    // The port is cut off first, so that the instance name does not take it along.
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

Result<DriverConnection> buildConnectionString(const ConnectionSettings& settings) {
    ServerAddress address = parseDataSource(settings.dataSource);
    std::string server = address.host + (address.instance.empty() ? "" : "\\" + address.instance);
    DriverConnection connection;
    Pairs pairs;
    pairs.emplace_back("DRIVER", settings.odbcDriver);
    if (!isFreeTds(settings.odbcDriver)) {
        pairs.emplace_back("SERVER", server + (address.port.empty() ? "" : "," + address.port));
        pairs.emplace_back("DATABASE", settings.catalog);
        pairs.emplace_back("UID", settings.userId);
        pairs.emplace_back("PWD", settings.password);
        pairs.emplace_back("Encrypt", "yes");
        // The keyword is the reverse of the setting: verifying means not simply trusting the
        // certificate. Encryption is asked for either way.
        pairs.emplace_back("TrustServerCertificate", settings.verifyServerCertificate ? "no" : "yes");
        auto text = join(pairs, false);
        if (!text) return text.error();
        connection.connectionString = std::move(*text);
        return connection;
    }
    if (settings.verifyServerCertificate) {
        auto config = freeTdsConfig(address, settings);
        if (!config) return config.error();
        connection.freeTdsConfig = std::move(*config);
        // No SERVER or PORT goes with this: host, port and protocol version come from the section
        // of that name, so the configuration text must reach FreeTDS together with the string.
        pairs.emplace_back("SERVERNAME", std::string(kFreeTdsSection));
    } else {
        // FreeTDS takes the port as a keyword of its own; given, it wins over the instance name.
        pairs.emplace_back("SERVER", server);
        if (!address.port.empty()) pairs.emplace_back("PORT", address.port);
        pairs.emplace_back("TDS_Version", kFreeTdsProtocol);
    }
    pairs.emplace_back("DATABASE", settings.catalog);
    pairs.emplace_back("UID", settings.userId);
    pairs.emplace_back("PWD", settings.password);
    pairs.emplace_back("Encryption", "require");
    auto text = join(pairs, true);
    if (!text) return text.error();
    connection.connectionString = std::move(*text);
    return connection;
}

}  // namespace vakor::db::odbc
