/*
 * Turns the JSON body of a save into a LayerRequest, or into one fixed error at the first member
 * of the wrong type. The top-level members are read first, then the optional params object, whose
 * reader also drops values that count as not given. Ranges and required members are not checked
 * here. Apart from the id, a member that was not sent stays nullopt, and the store decides what
 * that means.
 */
#include "settings/cclayer/cclayer_requests.h"

#include "server/core/strings.h"
#include "server/web/json_body.h"
#include "settings/cclayer/cclayer_records.h"

namespace vakor::cclayer {
namespace {

const Error kUnreadable{"unreadable member"};

// False means a wrong type and nothing else: a member that is not there passes and leaves nullopt,
// so reads can be chained with && and stop at the first unreadable one.
template <typename T>
bool read(const web::Member<T>& member, std::optional<T>& into) {
    if (member.wrongType()) return false;
    into = member.ifPresent();
    return true;
}

std::optional<std::string> trimmed(std::optional<std::string> text) {
    if (text) *text = trimCopy(*text);
    return text;
}

// 0 is no valid baud rate, data bit count or port: it stands for "not given".
std::optional<std::int64_t> nonZero(const std::optional<std::int64_t>& value) {
    if (value && *value == 0) return std::nullopt;
    return value;
}

Result<LayerParamsSent> readParams(const nlohmann::json& params) {
    LayerParamsSent p;
    bool readable = read(web::boolMember(params, "is_active"), p.isActive) &&
                    read(web::integerMember(params, "baud_rate"), p.baudRate) &&
                    read(web::integerMember(params, "data_bit"), p.dataBit) &&
                    read(web::integerMember(params, "parity"), p.parity) &&
                    read(web::integerMember(params, "stop_bit"), p.stopBit) &&
                    read(web::integerMember(params, "handshake"), p.handshake) &&
                    read(web::integerMember(params, "rts"), p.rts) && read(web::integerMember(params, "dtr"), p.dtr) &&
                    read(web::integerMember(params, "tcp_port"), p.tcpPort) &&
                    read(web::textMember(params, "tcp_password"), p.tcpPassword);
    if (!readable) return kUnreadable;
    // A baud rate sent as 0 thus becomes 19200 when a layer is added and leaves the stored rate
    // alone when one is changed.
    p.baudRate = nonZero(p.baudRate);
    p.dataBit = nonZero(p.dataBit);
    p.tcpPort = nonZero(p.tcpPort);
    // Dropping the mask keeps a form that was saved with the masked password untouched from
    // overwriting the stored one.
    if (p.tcpPassword && (p.tcpPassword->empty() || *p.tcpPassword == kPasswordMask)) p.tcpPassword.reset();
    return p;
}

}  // namespace

Result<LayerRequest> readLayerRequest(const nlohmann::json& body) {
    LayerRequest request;
    auto id = web::textMember(body, "id");
    if (id.wrongType()) return kUnreadable;
    // An id of blanks trims to empty and so means add as well.
    request.id = trimCopy(id.valueOr("").value_or(""));
    bool readable = read(web::textMember(body, "port_type"), request.portType) &&
                    read(web::textMember(body, "port"), request.port) &&
                    read(web::textMember(body, "computer_name"), request.computerName);
    if (!readable) return kUnreadable;
    request.port = trimmed(std::move(request.port));
    request.computerName = trimmed(std::move(request.computerName));

    auto params = body.find("params");
    if (params != body.end() && !params->is_null()) {
        if (!params->is_object()) return kUnreadable;
        auto sent = readParams(*params);
        if (!sent) return sent.error();
        request.params = std::move(*sent);
    }
    return request;
}

}  // namespace vakor::cclayer
