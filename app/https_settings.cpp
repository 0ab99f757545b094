/*
 * Gathers the certificate, private key and redirect port for one program directory and rejects
 * combinations that make no sense. The configuration text is read once, and each setting is then
 * looked up on its own, so one may come from the environment and another from the file. The checks
 * run on the combined values, before any settings are returned. The certificate and key files
 * themselves are not opened here.
 */
#include "app/https_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/config/config.h"
#include "server/core/integers.h"
#include "server/core/strings.h"

namespace vakor {
namespace {

namespace fs = std::filesystem;

struct Source {
    const char* env;
    const char* element;
};
constexpr Source kCertificate{"VAKOR_HTTPS_CERT", "HttpsCertificate"};
constexpr Source kPrivateKey{"VAKOR_HTTPS_KEY", "HttpsPrivateKey"};
constexpr Source kRedirectPort{"VAKOR_HTTP_REDIRECT_PORT", "HttpRedirectPort"};

// A file that cannot be opened gives an empty text and no error, so the environment alone is
// enough.
std::string readConfigFile(const std::string& exeDir) {
    std::ifstream file(fs::path(exeDir) / config::kConfigFile, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The environment variable when it is set and not empty, else the element's text, else "".
std::string valueOf(const Source& source, const std::string& xml) {
    const char* fromEnv = std::getenv(source.env);
    if (fromEnv != nullptr && *fromEnv != '\0') return trimCopy(fromEnv);
    auto fromFile = config::findElementText(xml, source.element);
    return fromFile ? *fromFile : std::string();
}

// Works on the text of the path only, so the file need not exist: "../a.pem" under /opt/app
// becomes /opt/a.pem.
std::string underProgram(const std::string& exeDir, const std::string& path) {
    fs::path p(path);
    return p.is_relative() ? (fs::path(exeDir) / p).lexically_normal().string() : path;
}

}  // namespace

Result<HttpsSettings> loadHttpsSettings(const std::string& exeDir) {
    std::string xml = readConfigFile(exeDir);
    std::string certificate = valueOf(kCertificate, xml);
    std::string privateKey = valueOf(kPrivateKey, xml);
    std::string port = valueOf(kRedirectPort, xml);
    // True when exactly one of the two is empty; the message names the missing one.
    if (certificate.empty() != privateKey.empty()) {
        return Error{std::string("https: ") + (certificate.empty() ? kCertificate.element : kPrivateKey.element) +
                     " is not named; a certificate and its private key go together"};
    }
    HttpsSettings settings;
    if (!certificate.empty()) {
        settings.certificateFile = underProgram(exeDir, certificate);
        settings.privateKeyFile = underProgram(exeDir, privateKey);
    }
    if (!port.empty()) {
        auto number = parseDecimalInteger(port);
        // The range is checked before the cast, which would turn 65536 into 0.
        if (!number || *number < 1 || *number > 65535) return Error{"https: HttpRedirectPort is not a port: " + port};
        if (!settings.enabled()) return Error{"https: HttpRedirectPort is named but no certificate"};
        settings.redirectPort = static_cast<std::uint16_t>(*number);
    }
    return settings;
}

}  // namespace vakor
