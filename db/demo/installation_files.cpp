/*
 * Writes the configuration side of a demo installation: an XML file with an encrypted connection
 * string, an optional HTTPS certificate and key, and the cipher key file. The key in the shared
 * context links the pieces, because the same key that encrypts the connection string is written
 * out last. Each step returns a Status or Result, and the first failure ends the run with the
 * files already written left in place.
 */
#include <fstream>

#include "db/demo/seeds.h"
#include "db/demo/self_signed_pair.h"
#include "server/config/cipher_key.h"
#include "server/platform/files.h"

namespace vakor::demo {
namespace {

// The demo's connection string: the embedded database beside the program.
constexpr const char* kConnectionString =
    "Data Source=sqlite:vakor-demo.db;Initial Catalog=Vakor;User ID=demo;Password=";
constexpr const char* kAdministrators = "admin";
// With --https: the demo's own certificate and key, named in VakorServer.xml.
constexpr const char* kCertificateFile = "Config/https-certificate.pem";
// Relative to the output directory; the same text goes into the XML, so file and element stay in
// step.
constexpr const char* kPrivateKeyFile = "Config/https-private-key.pem";
constexpr const char* kCertificateName = "Vakor demo";

// Binary mode keeps "\n" unchanged on every platform, and an existing file is replaced.
Status writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // Closing flushes the buffer, so a failure that shows only then, such as a full disk, is
    // caught by the check below.
    file.close();
    if (!file) return Error{"write " + path.string()};
    return {};
}

// Writes the pair with the key readable by its owner only; gives the XML elements naming them.
Result<std::string> writeHttpsPair(const std::filesystem::path& outDir) {
    auto pair = makeSelfSignedPair(kCertificateName);
    if (!pair) return wrap("https certificate", pair.error());
    Status written = writeFile(outDir / kCertificateFile, pair->certificate);
    // Reached only once the certificate is written; either failure leaves through the check that
    // follows.
    if (written) written = platform::writeOwnerOnlyFile((outDir / kPrivateKeyFile).string(), pair->privateKey);
    if (!written) return written.error();
    return std::string("  <HttpsCertificate>") + kCertificateFile + "</HttpsCertificate>\n" +
           "  <HttpsPrivateKey>" + kPrivateKeyFile + "</HttpsPrivateKey>\n";
}

}  // namespace

// Gives an empty string when encryption fails, so callers get no error message from here.
std::string DemoContext::encrypt(const std::string& plain) const {
    auto cipher = config::encryptWith(key, plain);
    return cipher ? *cipher : std::string();
}

Status writeInstallationFiles(DemoContext& context) {
    std::filesystem::path configDir = context.outDir / "Config";
    std::error_code ec;
    // Must come before any write below, since opening a file does not create its directory. A
    // directory that already exists is no error.
    std::filesystem::create_directories(configDir, ec);
    if (ec) return Error{"create " + configDir.string() + ": " + ec.message()};

    auto stored = config::encryptWith(context.key, kConnectionString);
    if (!stored) return wrap("encrypt connection string", stored.error());
    // Stays empty without --https, which leaves both elements out of the XML.
    std::string httpsElements;
    if (context.options.https) {
        auto elements = writeHttpsPair(context.outDir);
        if (!elements) return elements.error();
        httpsElements = *elements;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<VakorServer>\n"
                      "  <ConnectionString>" + *stored + "</ConnectionString>\n"
                      "  <AdminUsers>" + std::string(kAdministrators) + "</AdminUsers>\n" +
                      httpsElements +
                      "</VakorServer>\n";
    Status written = writeFile(configDir / "VakorServer.xml", xml);
    if (!written) return written;

    std::filesystem::path keyFile = context.outDir / config::kCipherKeyFile;
    // The key opens every stored secret of the installation: readable by its owner only.
    return platform::writeOwnerOnlyFile(keyFile.string(), config::formatCipherKeyFile(context.key));
}

}  // namespace vakor::demo
