// Where the stored-secret key comes from: the two environment variables, which win over the key
// file when either is set, or else the key file beside the configuration. Each case sets or
// clears both variables itself and puts back what the process had.
#include "server/config/cipher_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "server/config/cipher.h"

namespace vakor::config {
namespace {

namespace fs = std::filesystem;

// The file pair and the environment pair differ, so comparing the loaded bytes shows which source
// was used.
constexpr const char* kFileKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kFileIv = "f0e0d0c0b0a090807060504030201000";
constexpr const char* kEnvKey = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf";
constexpr const char* kEnvIv = "0f0e0d0c0b0a09080706050403020100";

// Sets (or, for nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may no longer be valid after setenv or unsetenv. An empty string sets the
        // variable to nothing, which is not the same as removing it.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would put the old value back a second time, at a moment nobody expects.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A throwaway directory with a Config folder in it, whose path the tests hand to loadCipherKey as
// exeDir. It is deleted with its contents when the object goes out of scope.
class Installation {
public:
    Installation() {
        // mkdtemp overwrites the six trailing X characters in place, so it needs a writable buffer
        // that then holds the real name.
        std::string pattern = (fs::temp_directory_path() / "vakor-cipher-key-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        fs::create_directories(fs::path(dir_) / "Config");
    }
    ~Installation() {
        // The overload taking an error code reports failure without throwing; an exception leaving
        // a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the load that follows. Binary mode keeps the "\r\n" endings of the CRLF case as written.
    void writeKeyFile(const std::string& text) const { std::ofstream(keyFile(), std::ios::binary) << text; }
    std::string keyFile() const { return (fs::path(dir_) / kCipherKeyFile).string(); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Unlike formatCipherKeyFile, this takes unchecked text, so a case can write a short or non-hex
// value.
std::string fileText(const char* key, const char* iv) { return std::string("key=") + key + "\niv=" + iv + "\n"; }

struct Case {
    const char* name;
    // nullopt removes the variable, while "" sets it to an empty value; one case relies on the
    // difference to show that empty counts as unset.
    std::optional<std::string> envKey, envIv;
    std::optional<std::string> keyFile;  // nullopt: no file
    // The key loaded ("file" or "env"), or the error, with {file} standing for the key file's path.
    std::string expected;
};

// The malformed values isolate one check at a time: 63 zeros and a "g" have the right length and
// so reach the decoder, while "0001" stops at the length check with "got 4".
const Case kCases[] = {
    {"both variables and no file", kEnvKey, kEnvIv, std::nullopt, "env"},
    {"both variables win over a valid file", kEnvKey, kEnvIv, fileText(kFileKey, kFileIv), "env"},
    {"both variables and a malformed file, which is not read", kEnvKey, kEnvIv, "key=zz\n", "env"},
    {"variables with surrounding spaces", " " + std::string(kEnvKey) + "\n", std::string(kEnvIv) + " ",
     std::nullopt, "env"},
    {"only the key variable: no falling back to the file", kEnvKey, std::nullopt, fileText(kFileKey, kFileIv),
     "VAKOR_CIPHER_KEY/VAKOR_CIPHER_IV: cipher vector must be 32 hex digits, got 0"},
    {"only the vector variable", std::nullopt, kEnvIv, fileText(kFileKey, kFileIv),
     "VAKOR_CIPHER_KEY/VAKOR_CIPHER_IV: cipher key must be 64 hex digits, got 0"},
    {"a key variable that is not hex", std::string(63, '0') + "g", kEnvIv, fileText(kFileKey, kFileIv),
     "VAKOR_CIPHER_KEY/VAKOR_CIPHER_IV: cipher key: "},
    {"empty variables count as unset", "", "", fileText(kFileKey, kFileIv), "file"},
    {"no variable and a valid file", std::nullopt, std::nullopt, fileText(kFileKey, kFileIv), "file"},
    {"a file with spaces, capitals, CRLF and other lines", std::nullopt, std::nullopt,
     std::string("# written by the installer\r\n IV = ") + kFileIv + "\r\nKEY=" + kFileKey + "  \r\n", "file"},
    {"a file without the vector", std::nullopt, std::nullopt, std::string("key=") + kFileKey + "\n",
     "{file}: cipher vector must be 32 hex digits, got 0"},
    {"a file with a short key", std::nullopt, std::nullopt, fileText("0001", kFileIv),
     "{file}: cipher key must be 64 hex digits, got 4"},
    {"a file whose vector is not hex", std::nullopt, std::nullopt, fileText(kFileKey, "zz0e0d0c0b0a09080706050403020100"),
     "{file}: cipher vector: "},
    {"an empty file", std::nullopt, std::nullopt, "", "{file}: cipher key must be 64 hex digits, got 0"},
    {"no variable and no file", std::nullopt, std::nullopt, std::nullopt,
     "no cipher key: set VAKOR_CIPHER_KEY and VAKOR_CIPHER_IV or write {file}"},
};

TEST(LoadCipherKey, TakesBothVariablesOrElseTheKeyFileAndNamesWhatIsWrong) {
    for (const Case& c : kCases) {
        // Built anew for each case, so a key file from an earlier case cannot leak into one that
        // expects none. The two ScopedEnv objects likewise restore the variables at the end of
        // each pass.
        Installation installation;
        if (c.keyFile) installation.writeKeyFile(*c.keyFile);
        ScopedEnv key("VAKOR_CIPHER_KEY", c.envKey);
        ScopedEnv iv("VAKOR_CIPHER_IV", c.envIv);
        auto loaded = loadCipherKey(installation.dir());
        if (c.expected == "env" || c.expected == "file") {
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message;
            // parseCipherKey serves as the reference here, so this test is about the choice of
            // source, not the decoding.
            auto wanted = c.expected == "env" ? parseCipherKey(kEnvKey, kEnvIv) : parseCipherKey(kFileKey, kFileIv);
            EXPECT_EQ(loaded->key, wanted->key) << c.name;
            EXPECT_EQ(loaded->iv, wanted->iv) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded) << c.name;
        std::string expected = c.expected;
        // The directory name is known only at run time, so the table holds the six-character mark
        // "{file}" and the real path replaces it here.
        if (auto at = expected.find("{file}"); at != std::string::npos) expected.replace(at, 6, installation.keyFile());
        // Errors that end in ": " are followed by the decoder's own words.
        bool prefix = expected.size() >= 2 && expected.compare(expected.size() - 2, 2, ": ") == 0;
        // Cutting the message to the expected length compares just the part this code words
        // itself.
        if (prefix) EXPECT_EQ(loaded.error().message.substr(0, expected.size()), expected) << c.name;
        else EXPECT_EQ(loaded.error().message, expected) << c.name;
    }
}

// A key loaded from the variables opens what was stored under it, and the file's key does not.
TEST(LoadCipherKey, TheVariablesKeyIsTheOneThatDecrypts) {
    Installation installation;
    // The file is valid too, so a load that wrongly preferred it would succeed and only the
    // decryption would show the mistake.
    installation.writeKeyFile(fileText(kFileKey, kFileIv));
    auto envKey = parseCipherKey(kEnvKey, kEnvIv);
    // The text is encrypted with a key parsed directly from the constants, so loadCipherKey has no
    // part in producing what it must later open.
    auto stored = encryptWith(*envKey, "Data Source=db1;Password=p");
    ASSERT_TRUE(stored);
    ScopedEnv key("VAKOR_CIPHER_KEY", kEnvKey);
    ScopedEnv iv("VAKOR_CIPHER_IV", kEnvIv);
    auto loaded = loadCipherKey(installation.dir());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(*decryptWith(*loaded, *stored), "Data Source=db1;Password=p");
    // Decrypting with the wrong key may by chance end in bytes that look like valid padding, so
    // either an error or a different text is accepted.
    auto withFileKey = decryptWith(*parseCipherKey(kFileKey, kFileIv), *stored);
    EXPECT_TRUE(!withFileKey || *withFileKey != "Data Source=db1;Password=p");
}

}  // namespace
}  // namespace vakor::config
