// Whether the server speaks HTTPS, and with which certificate. Named in the environment
// (VAKOR_HTTPS_CERT, VAKOR_HTTPS_KEY, VAKOR_HTTP_REDIRECT_PORT) or else in Config/VakorServer.xml
// (elements HttpsCertificate, HttpsPrivateKey, HttpRedirectPort below the root). The files are
// PEM: the certificate followed by any intermediate ones, and its private key. A relative path is
// taken from the program directory, so "Config/server.pem" lies beside VakorServer.xml.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/result.h"

namespace vakor {

struct HttpsSettings {
    std::string certificateFile;  // empty: plain HTTP
    std::string privateKeyFile;
    // A port that answers plain HTTP with a redirect to the HTTPS address; none when absent.
    std::optional<std::uint16_t> redirectPort;

    bool enabled() const { return !certificateFile.empty(); }
};

// An error when only one of the certificate and the key is named, when a redirect port is named
// without HTTPS, or when it is not a port number.
Result<HttpsSettings> loadHttpsSettings(const std::string& exeDir);

}  // namespace vakor
