// libFuzzer target: the decrypted connection string of the configuration file, split into its
// normalised keys. Every key must come out trimmed, without spaces and in lower case, and every
// value trimmed, whatever the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/config/config.h"
#include "server/core/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : vakor::config::parseConnStr(text)) {
        bool keyWellFormed = !key.empty() && key.find(' ') == std::string::npos && key == vakor::asciiLower(key) &&
                             vakor::trim(key) == key && key.find(';') == std::string::npos;
        bool valueWellFormed = vakor::trim(value) == value && value.find(';') == std::string::npos;
        if (!keyWellFormed || !valueWellFormed) std::abort();
    }
    return 0;
}
