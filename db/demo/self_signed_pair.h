// A self-signed certificate and its private key in PEM, for trying the demo over HTTPS. Valid
// for localhost, 127.0.0.1 and ::1 (and any further names given) for a year. Not for a site:
// a site uses the certificate its own authority issued.
#pragma once

#include <string>
#include <vector>

#include "server/core/result.h"

namespace vakor::demo {

struct PemPair {
    std::string certificate;
    std::string privateKey;
};

Result<PemPair> makeSelfSignedPair(const std::string& commonName, const std::vector<std::string>& extraDnsNames = {});

}  // namespace vakor::demo
