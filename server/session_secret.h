// The session-signing key: VAKOR_SESSION_SECRET if set, else Config/session_secret.key when it
// holds at least 32 bytes, else 32 new random bytes written there (0600) for the next start.
#pragma once

#include <string>

#include "server/core/result.h"

namespace vakor {

inline constexpr const char* kSessionKeyFile = "Config/session_secret.key";
inline constexpr std::size_t kSessionKeyBytes = 32;

// Fails only when the random source fails: the server must not run with a key that is not
// random.
Result<std::string> loadOrCreateSecret(const std::string& exeDir);

}  // namespace vakor
