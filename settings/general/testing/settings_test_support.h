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

// The pointers of the settings the tests look at.
inline constexpr const char* kArchiveName = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
inline constexpr const char* kArchivePass = "342c0211-6e0d-49d4-a366-46946009584d";
inline constexpr const char* kArchivePath = "2b2a0262-6173-498d-aa83-bdc6980d12bd";
inline constexpr const char* kVakorName = "4a07c1b0-e6f4-4223-9212-528896c228b8";
inline constexpr const char* kVakorPass = "587cf996-3d69-4f79-82ed-ad6b12f5f8cd";
inline constexpr const char* kSqlName = "cde031ae-73eb-4968-932b-df12a345266a";
inline constexpr const char* kRecycle = "cec5f7b1-ea42-4368-8be4-f04c6c2f1edb";
inline constexpr const char* kEncryption = "45ba92ea-d2fd-4b8d-95db-2e11cad13573";
inline constexpr const char* kIvrServer = "1d25a224-a915-408b-bb08-deb2b5aa1cd8";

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
