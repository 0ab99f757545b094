/*
 * Tests whether a server named in the settings can be reached over TCP. The scope selects how host
 * and port are looked up; the lookup gives either a target or the final result, and only a target
 * is resolved and connected to. A refusal means the request itself cannot be used, through a
 * missing id or an unknown scope, while an answer reports how a valid test went, failures
 * included. The id matters only for the layer and recorder scopes.
 */
#include "settings/general/connection_check.h"

#include <string>

#include "server/net/tcp_probe.h"
#include "server/recorder_settings/setting_primitives.h"
#include "settings/general/general_store.h"
#include "settings/general/setting_fields.h"

namespace vakor::general_settings {
namespace {

constexpr std::int64_t kFileSharingPort = 445;
constexpr std::int64_t kSqlServerPort = 1433;
// The port an exchange's TCP input listens on when its setting gives none.
constexpr std::int64_t kDefaultExchangePort = 2300;
// The largest port TCP can address. A stored 70000 is reported as not open without a connection
// attempt, because the comparison stands before the call.
constexpr std::int64_t kHighestPort = 65535;
constexpr std::string_view kTcpLayerType = "TcpIp";

struct Target {
    std::string host;
    std::int64_t port = 0;
};

// Where the host comes from: a target to try, or the answer or refusal that ends the test
// before anything is tried.
using Lookup = std::variant<Target, CheckAnswer, CheckRefusal>;

// For tests that end without a host: only the scope and the message are filled in, and with no
// addresses the JSON has no ips member.
CheckAnswer failedBeforeTrying(std::string_view scope, std::string message) {
    CheckAnswer answer;
    answer.scope = scope;
    answer.message = std::move(message);
    return answer;
}

Lookup settingTarget(db::Execer& db, std::string_view scope, std::string_view pointer, std::int64_t port) {
    auto host = recorder_settings::getSettingStr(db, pointer);
    // A setting that cannot be read and one that is empty get the same answer, that no server name
    // is set.
    if (!host || host->empty()) return failedBeforeTrying(scope, "نام سرور تنظیم نشده است");
    return Target{*host, port};
}

Lookup recorderTarget(db::Execer& db, std::string_view scope, std::string_view id) {
    // Refused before the database is asked, since without an id there is no server to look up.
    if (id.empty()) return CheckRefusal{"شناسه سرور مشخص نشده است"};
    auto name = readRecorderServerName(db, id);
    if (!name) return failedBeforeTrying(scope, "سرور یافت نشد");
    return Target{*name, kFileSharingPort};
}

Lookup layerTarget(db::Execer& db, std::string_view scope, std::string_view id) {
    if (id.empty()) return CheckRefusal{"شناسه لایه مشخص نشده است"};
    auto layer = readLayerAddress(db, id);
    if (!layer) return failedBeforeTrying(scope, "لایه یافت نشد");
    // A serial input's port is a COM port of its own computer: nothing to reach over the network.
    if (layer->portType != kTcpLayerType) {
        return failedBeforeTrying(scope, "لایه سریال از راه دور قابل بررسی نیست (پورت COM محلی است)");
    }
    auto port = readLayerTcpPort(db, id);
    // For a TCP layer the port column holds the host, and the port number comes from a separate
    // parameter. A missing, zero or negative number falls back to 2300; 4000 is used as it is.
    return Target{layer->port, port && *port > 0 ? *port : kDefaultExchangePort};
}

// The scope must match exactly, case included; anything else is refused.
Lookup findTarget(db::Execer& db, std::string_view scope, std::string_view id) {
    if (scope == "layer") return layerTarget(db, scope, id);
    if (scope == "recorder") return recorderTarget(db, scope, id);
    if (scope == "sql") return settingTarget(db, scope, kSqlServerNamePointer, kSqlServerPort);
    if (scope == "vakor") return settingTarget(db, scope, kVakorServerNamePointer, kFileSharingPort);
    if (scope == "archive") return settingTarget(db, scope, kArchiveServerNamePointer, kFileSharingPort);
    return CheckRefusal{"محدوده معتبر نیست"};
}

CheckAnswer tryTarget(std::string_view scope, const Target& target) {
    CheckAnswer answer;
    answer.scope = scope;
    answer.server = target.host;
    // Resolving comes first and has its own deadline. When it fails, the answer names the server
    // but no address, and no connection is tried.
    auto addresses = net::resolveHost(target.host, net::kResolveDeadline);
    if (!addresses) {
        answer.message = "امکان حل نام سرور وجود ندارد: " + target.host;
        return answer;
    }
    answer.ips = std::move(*addresses);
    answer.port = target.port;
    // Only the first address is tried, as a client of the service would.
    answer.portOpen = target.port <= kHighestPort &&
                      net::tcpPortOpen(answer.ips.front(), static_cast<int>(target.port), net::kConnectTimeout);
    answer.ok = answer.portOpen;
    answer.message = "سرور " + target.host + " در پورت " + std::to_string(target.port) +
                     (answer.ok ? " قابل دسترس است" : " پاسخ نمیدهد");
    return answer;
}

}  // namespace

// The refusal and the finished answer are returned first, so the std::get below is reached only
// when a target is held.
std::variant<CheckAnswer, CheckRefusal> checkConnection(db::Execer& db, std::string_view scope, std::string_view id) {
    Lookup found = findTarget(db, scope, id);
    if (auto* refusal = std::get_if<CheckRefusal>(&found)) return *refusal;
    if (auto* answer = std::get_if<CheckAnswer>(&found)) return *answer;
    return tryTarget(scope, std::get<Target>(found));
}

nlohmann::ordered_json toJson(const CheckAnswer& answer) {
    nlohmann::ordered_json json;
    json["ok"] = answer.ok;
    json["scope"] = answer.scope;
    json["server"] = answer.server;
    // Left out, not sent as an empty list, when no address was found.
    if (!answer.ips.empty()) json["ips"] = answer.ips;
    json["port"] = answer.port;
    json["port_open"] = answer.portOpen;
    json["message"] = answer.message;
    return json;
}

// Carries no scope or port members, as a refused request was never tested.
nlohmann::ordered_json toJson(const CheckRefusal& refusal) {
    nlohmann::ordered_json json;
    json["ok"] = false;
    json["message"] = refusal.message;
    return json;
}

}  // namespace vakor::general_settings
