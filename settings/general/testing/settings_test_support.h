// What the general settings tests share: a handler call over a test database, a cipher key of
// the test's own, and the independent decryption of a stored secret with the openssl command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/app_context.h"
#include "server/config/cipher.h"
#include "server/db/testing/test_database.h"
#include "server/handler.h"
#include "server/web/response.h"

namespace vakor::general_settings::testing {

// Installed by the suites that store passwords.
const config::CipherKey& testCipherKey();

// Decrypts a stored secret with `openssl enc`, not with the program's own cipher code.
std::string opensslDecrypt(const config::CipherKey& key, const std::string& cipherText);

struct Answer {
    int status = 0;
    nlohmann::json body;
};

// A test database with every general setting defined in VakorFrameWork (label "label of
// <key>"), and the handlers called on it as the signed-in administrator "admin".
class SettingsDatabase {
public:
    SettingsDatabase();

    db::testing::TestDatabase& test() { return test_; }
    db::Database& db() { return test_.db(); }
    const AppContext& app() const { return app_; }

    Answer call(Handler handler, const std::string& method, const std::string& body,
                std::vector<std::pair<std::string, std::string>> query = {});

    // Runs statements directly on the file; fails the test when they fail.
    void run(const std::string& script);
    // The setting's strValue / intValue under Sequence 1; nullopt when there is no row.
    std::optional<std::string> storedText(std::string_view pointer);
    std::optional<std::int64_t> storedInt(std::string_view pointer);
    void storeText(std::string_view pointer, std::string_view text);
    std::int64_t settingRows();

private:
    db::testing::TestDatabase test_;
    AppContext app_;
};

}  // namespace vakor::general_settings::testing
