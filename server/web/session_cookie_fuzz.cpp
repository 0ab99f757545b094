// libFuzzer target: the session cookie. Three ways in: a whole Cookie header as a browser may
// send it (never a session: the fuzzer cannot sign); an arbitrary payload signed with the key,
// so the payload reader sees every shape of JSON; and values that must survive encode/decode.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "server/config/crypto.h"
#include "server/web/session_cookie.h"

namespace {

constexpr const char* kFuzzKey = "fuzz-session-key-0123456789abcdef";
constexpr std::size_t kMaxValues = 8;
const std::chrono::system_clock::time_point kNow{std::chrono::seconds{1'700'000'000}};

// Session values come from the database as UTF-8 text; other bytes cannot be written as JSON.
bool isUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    vakor::web::SessionCodec codec(kFuzzKey);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            std::string header = input.ConsumeRemainingBytesAsString();
            auto value = vakor::web::cookieValue(header, vakor::web::kSessionCookieName);
            if (value && codec.decode(*value, kNow)) std::abort();
            break;
        }
        case 1: {
            std::string body = vakor::crypto::base64UrlEncode(input.ConsumeRemainingBytesAsString());
            std::string cookie = body + "." + vakor::crypto::base64UrlEncode(vakor::crypto::hmacSha256(kFuzzKey, body));
            (void)codec.decode(cookie, kNow);
            break;
        }
        default: {
            std::map<std::string, std::string> values;
            auto issuedAt = kNow - std::chrono::seconds{input.ConsumeIntegralInRange<int>(0, 3600)};
            while (values.size() < kMaxValues && input.remaining_bytes() > 0) {
                std::string key = input.ConsumeRandomLengthString(32);
                std::string value = input.ConsumeRandomLengthString(256);
                if (!isUtf8(key) || !isUtf8(value)) return 0;
                values[key] = value;
            }
            auto decoded = codec.decode(codec.encode(values, issuedAt), kNow);
            if (!decoded || *decoded != values) std::abort();
            break;
        }
    }
    return 0;
}
