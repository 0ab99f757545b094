/*
 * Reads the JSON bodies of the saves into requests with optional fields and decides whether a sent
 * password replaces the stored one. Each reader takes the keys first and then the fields; the
 * first member of the wrong type ends the chain, and the whole request is refused with one shared
 * error. A field that was not sent stays empty, which keeps it apart from a sent 0, false or blank
 * text. Passwords are read as sent, and passwordToStore trims and encrypts them in a separate
 * step.
 */
#include "settings/recorder/recorder_requests.h"

#include "server/config/cipher.h"
#include "server/core/strings.h"
#include "server/web/json_body.h"

namespace vakor::recorder {
namespace {

const Error kUnreadable{"unreadable member"};

// Reads one member into `into`; false when it has the wrong type.
template <typename T>
bool read(const web::Member<T>& member, std::optional<T>& into) {
    if (member.wrongType()) return false;
    into = member.ifPresent();
    return true;
}

// A missing key and a key of blanks both end up as "", so callers have one test for "no key
// given".
bool readKey(const nlohmann::json& body, const char* name, std::string& into) {
    auto member = web::textMember(body, name);
    if (member.wrongType()) return false;
    into = trimCopy(member.valueOr("").value_or(""));
    return true;
}

}  // namespace

Result<ServerRequest> readServerRequest(const nlohmann::json& body) {
    ServerRequest request;
    ServerFields& f = request.fields;
    bool readable = readKey(body, "id", request.id) && read(web::textMember(body, "server_name"), f.serverName) &&
                    read(web::textMember(body, "server_ip"), f.serverIp) &&
                    read(web::textMember(body, "username"), f.username) &&
                    read(web::textMember(body, "password"), f.password) &&
                    read(web::textMember(body, "thw_path"), f.thwPath) &&
                    read(web::integerMember(body, "offline_process_share"), f.offlineProcessShare) &&
                    read(web::boolMember(body, "is_active"), f.isActive) &&
                    read(web::integerMember(body, "itype"), f.itype) &&
                    read(web::boolMember(body, "is_shadow"), f.isShadow);
    if (!readable) return kUnreadable;
    return request;
}

Result<PathRequest> readPathRequest(const nlohmann::json& body) {
    PathRequest request;
    PathFields& f = request.fields;
    bool readable = readKey(body, "id", request.id) && readKey(body, "server_id", request.serverId) &&
                    read(web::textMember(body, "path"), f.path) && read(web::textMember(body, "username"), f.username) &&
                    read(web::textMember(body, "password"), f.password) &&
                    read(web::integerMember(body, "type"), f.type) &&
                    read(web::boolMember(body, "is_shadow"), f.isShadow) &&
                    read(web::boolMember(body, "is_active"), f.isActive);
    if (!readable) return kUnreadable;
    return request;
}

Result<ChannelRequest> readChannelRequest(const nlohmann::json& body) {
    ChannelRequest request;
    ChannelFields& f = request.fields;
    bool readable = readKey(body, "id", request.id) && read(web::textMember(body, "name"), f.name) &&
                    read(web::textMember(body, "callcenter_co"), f.callcenterCo) &&
                    read(web::boolMember(body, "fax_detection"), f.faxDetection) &&
                    read(web::boolMember(body, "mdc_detection"), f.mdcDetection) &&
                    read(web::integerMember(body, "output_file_type"), f.outputFileType) &&
                    read(web::integerMember(body, "agc"), f.agc);
    // Channels can only be changed, never added, so a missing key is refused here. The server and
    // path readers let an empty key through, because there it means adding a row.
    if (!readable || request.id.empty()) return kUnreadable;
    return request;
}

Result<std::optional<std::string>> passwordToStore(const std::optional<std::string>& sent) {
    if (!sent || *sent == kPasswordMask) return std::optional<std::string>();
    std::string plain = trimCopy(*sent);
    if (plain.empty()) return std::optional<std::string>();
    auto cipher = config::encryptVakor(plain);
    // The error is passed on and not turned into an empty optional, which would tell the caller to
    // keep the old password and hide the failure.
    if (!cipher) return cipher.error();
    return std::optional<std::string>(std::move(*cipher));
}

}  // namespace vakor::recorder
