/*
 * Returns the key from the first source that yields one, so random bytes are drawn only when
 * neither the environment nor the key file does.
 */
#include "server/session_secret.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/config/crypto.h"
#include "server/platform/files.h"

namespace vakor {

Result<std::string> loadOrCreateSecret(const std::string& exeDir) {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VAKOR_SESSION_SECRET"); env != nullptr && *env != '\0') return std::string(env);

    std::filesystem::path path = std::filesystem::path(exeDir) / kSessionKeyFile;
    {
        // The inner block closes the file before the same path is written further down.
        std::ifstream file(path, std::ios::binary);
        if (file) {
            std::stringstream content;
            content << file.rdbuf();
            // The content is used untrimmed and whole: 40 bytes give a 40-byte key, while 31 bytes
            // are passed over and replaced.
            if (content.str().size() >= kSessionKeyBytes) return content.str();
        }
    }

    auto key = crypto::randomBytes(kSessionKeyBytes);
    if (!key) return wrap("session key", key.error());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!ec) {
        // A failure to write only means the key lasts for this run.
        [[maybe_unused]] Status written = platform::writeOwnerOnlyFile(path.string(), *key);
    }
    return key;
}

}  // namespace vakor
