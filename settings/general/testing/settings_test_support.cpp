/*
 * Builds the database on which the general settings tests call their handlers, and reads and
 * writes setting rows directly, so that results are checked without the code under test. The
 * constructor inserts one definition for each entry of settingFields(), after which call() passes
 * a request through a handler on that same database. Stored secrets are checked by running the
 * openssl command with the fixed test key. Helpers that return a value report trouble through it,
 * as an empty optional, -1 or a text in parentheses, while run() fails the test.
 */
#include "settings/general/testing/settings_test_support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "server/db/value_helpers.h"
#include "settings/general/setting_fields.h"

namespace vakor::general_settings::testing {
namespace {

// Writes two lowercase digits per byte, high half first, so 0xf0 becomes "f0". This is the form
// openssl expects after -K and -iv.
template <std::size_t N>
std::string hex(const std::array<unsigned char, N>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

// Doubles each apostrophe, so that O'Neil becomes 'O''Neil' and cannot end the SQL literal early.
std::string sqlText(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

const config::CipherKey& testCipherKey() {
    // Built once, on first use, from plain arithmetic, so each run has the same key: its bytes
    // start 3, 10, 17.
    static const config::CipherKey key = [] {
        config::CipherKey made;
        for (std::size_t i = 0; i < made.key.size(); ++i) made.key[i] = static_cast<unsigned char>(i * 7 + 3);
        for (std::size_t i = 0; i < made.iv.size(); ++i) made.iv[i] = static_cast<unsigned char>(0xf0 - i * 5);
        return made;
    }();
    return key;
}

std::string opensslDecrypt(const config::CipherKey& key, const std::string& cipherText) {
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/vakor-cipher-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) return "(no temporary file)";
    ::close(fd);
    // The unnamed stream is closed at the end of this statement, so the text is on file before
    // openssl opens it.
    std::ofstream(path) << cipherText;
    // The options -a -A read the input as base64 on a single line.
    std::string command = "openssl enc -d -aes-256-cbc -a -A -K " + hex(key.key) + " -iv " + hex(key.iv) + " -in " + path;
    std::string plain;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) plain.append(buffer, read);
        // Output that arrived before a failure is replaced, so a partial decryption cannot pass
        // for the password.
        if (::pclose(pipe) != 0) plain = "(openssl failed)";
    }
    ::unlink(path);
    return plain;
}

SettingsDatabase::SettingsDatabase() {
    app_.db = test_.handle();
    std::string definitions = "INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ";
    bool first = true;
    for (const SettingField& field : settingFields()) {
        definitions += (first ? "(" : ", (") + sqlText(field.pointer) + ", " + sqlText("label of " + std::string(field.key)) + ")";
        first = false;
    }
    run(definitions + ";");
}

Answer SettingsDatabase::call(Handler handler, const std::string& method, const std::string& body,
                              std::vector<std::pair<std::string, std::string>> query) {
    web::Request req;
    req.method = method;
    req.body = body;
    req.query = std::move(query);
    // The handlers see this session name as the signed-in user.
    req.session.set("user_nickname", "admin");
    web::Response res;
    handler(app_, req, res);
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the test
    // fails on its comparison instead of being cut short.
    return Answer{res.status, nlohmann::json::parse(res.body, nullptr, false)};
}

void SettingsDatabase::run(const std::string& script) {
    Status done = test_.run(script);
    // ASSERT_TRUE leaves only this function; the calling test carries on, already marked as
    // failed.
    ASSERT_TRUE(done) << done.error().message << "\n" << script;
}

std::optional<std::string> SettingsDatabase::storedText(std::string_view pointer) {
    auto rows = db().query("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = 1",
                           {db::guidParam(pointer)});
    if (!rows || rows->rows.empty()) return std::nullopt;
    return db::toString(rows->rows.front().front());
}

std::optional<std::int64_t> SettingsDatabase::storedInt(std::string_view pointer) {
    auto rows = db().query("SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = 1",
                           {db::guidParam(pointer)});
    if (!rows || rows->rows.empty()) return std::nullopt;
    return db::toInt(rows->rows.front().front());
}

void SettingsDatabase::storeText(std::string_view pointer, std::string_view text) {
    // Deleting first leaves exactly one row for the pointer, with no intValue.
    run("DELETE FROM VF_GeneralSetting WHERE VFPointer = " + sqlText(pointer) + ";" +
        "INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue) VALUES (" + sqlText(pointer) + ", 1, " +
        sqlText(text) + ");");
}

std::int64_t SettingsDatabase::settingRows() {
    auto row = db().queryRow("SELECT COUNT(*) FROM VF_GeneralSetting");
    return row ? db::toInt(row->values.front()) : -1;
}

}  // namespace vakor::general_settings::testing
