// libFuzzer target: the stored-secret cipher. Decrypting any text fails cleanly or gives a
// plaintext that encrypts back to the same cipher bytes (the vector is fixed, so the cipher is a
// bijection on well-padded texts; the Base64 text itself may differ in unused trailing bits);
// encrypting any plaintext decrypts back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "server/config/cipher.h"
#include "server/config/cipher_key.h"
#include "server/config/crypto.h"

namespace {

// A fixed test key: the fuzzer explores the texts, not the keys.
const vakor::config::CipherKey& fuzzKey() {
    static const vakor::config::CipherKey key = [] {
        auto parsed = vakor::config::parseCipherKey(
            "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
        if (!parsed) std::abort();
        return *parsed;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto& key = fuzzKey();
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            std::string text = input.ConsumeRemainingBytesAsString();
            auto plain = vakor::config::decryptWith(key, text);
            if (plain && !plain->empty()) {
                auto again = vakor::config::encryptWith(key, *plain);
                auto before = vakor::crypto::base64Decode(text);
                auto after = again ? vakor::crypto::base64Decode(*again) : again;
                if (!before || !after || *before != *after) std::abort();
            }
            break;
        }
        case 1: {
            std::string plain = input.ConsumeRemainingBytesAsString();
            auto text = vakor::config::encryptWith(key, plain);
            if (!text) std::abort();
            auto back = vakor::config::decryptWith(key, *text);
            if (plain.empty() ? back.ok() : (!back || *back != plain)) std::abort();
            break;
        }
        default: {
            // The key file's two hexadecimal values.
            std::string keyHex = input.ConsumeRandomLengthString(80);
            std::string ivHex = input.ConsumeRemainingBytesAsString();
            auto parsed = vakor::config::parseCipherKey(keyHex, ivHex);
            (void)parsed;
            break;
        }
    }
    return 0;
}
