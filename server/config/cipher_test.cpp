/*
 * Pins down the stored-secret cipher: stored lengths, padding, the wording of errors, and
 * agreement with the openssl command in both directions. Most tests pass the fixed testKey
 * straight to encryptWith and decryptWith. Two go through encryptVakor and decryptVakor, which use
 * an installed key instead, and so depend on whether installCipherKey has run in the process.
 * singleBlockWith supplies ciphertexts with bad padding, which plain encryption does not give.
 */
#include "server/config/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "server/config/cipher_key.h"
#include "server/config/crypto.h"

namespace vakor::config {
namespace {

constexpr const char* kKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kIvHex = "f0e0d0c0b0a090807060504030201000";

// The result is dereferenced unchecked because both constants have the required lengths and hold
// only hex digits.
CipherKey testKey() { return *parseCipherKey(kKeyHex, kIvHex); }

// The ciphertext of exactly one block: CBC decrypts the first block on its own, so the tail of
// a longer encryption lets a test choose every byte of the decrypted block.
std::string singleBlockWith(std::string block) {
    // The block must be 16 bytes long. It encrypts to 32: its own block and a whole block of
    // padding. Keeping the first 16 drops the padding, so decryption reads the last byte of the
    // caller's block as the padding length.
    auto full = crypto::base64Decode(*encryptWith(testKey(), block));
    return crypto::base64Encode(full->substr(0, 16));
}

// Returns what the command prints on standard output, without trailing newlines. The result is
// empty when the command cannot be started or prints nothing, which the caller has to check.
std::string runCommand(const std::string& command) {
    // unique_ptr does not call its deleter on a null pointer, so a failed popen never reaches
    // pclose.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The two directions differ on purpose. Zero is arithmetically a multiple of 16, yet it is
// refused, since even the shortest padded text fills one block.
TEST(Cipher, EmptyTextEncryptsToEmptyAndEmptyStoredTextIsRefused) {
    EXPECT_EQ(*encryptWith(testKey(), ""), "");
    auto decrypted = decryptWith(testKey(), "");
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(decrypted.error().message, "cipher text length 0 is not a multiple of 16");
}

TEST(Cipher, PaddingDecidesTheStoredLength) {
    struct Case {
        std::size_t plainLength;
        std::size_t base64Length;
    };
    // Padding adds 1 to 16 bytes, so a full block grows by another: 15 bytes become 16 and 24
    // Base64 characters, 16 become 32 and 44 characters, and 32 become 48 and 64 characters.
    for (Case c : {Case{1, 24}, Case{15, 24}, Case{16, 44}, Case{17, 44}, Case{32, 64}}) {
        auto stored = encryptWith(testKey(), std::string(c.plainLength, 'x'));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), c.base64Length) << "plaintext of " << c.plainLength;
    }
}

TEST(Cipher, RoundTripsEveryLengthAndUtf8) {
    // Lengths up to 70 cross the block boundaries at 16, 32, 48 and 64 and use every padding
    // length. The alphabet repeats after 26 letters, not 16, so the blocks differ and one out of
    // place would be noticed.
    for (std::size_t length = 1; length <= 70; ++length) {
        std::string plain(length, '\0');
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>('a' + i % 26);
        EXPECT_EQ(*decryptWith(testKey(), *encryptWith(testKey(), plain)), plain);
    }
    // These letters take several bytes each, with values above 127, and the text also holds
    // separators; the cipher must treat them all as plain bytes.
    std::string persian = "Data Source=سرور;Password=رمز;}=";
    EXPECT_EQ(*decryptWith(testKey(), *encryptWith(testKey(), persian)), persian);
}

// This holds because the vector is part of the key and is not drawn anew for each call.
TEST(Cipher, EqualPlaintextsGiveEqualStoredTexts) {
    EXPECT_EQ(*encryptWith(testKey(), "secret"), *encryptWith(testKey(), "secret"));
}

TEST(Cipher, BadStoredTextsFailWithTheirCause) {
    struct Case {
        std::string stored;
        std::string error;
    };
    // Valid padding lengths run from 1 to 16, so 0 and 17 lie just outside. 3 is within range, but
    // the two bytes before it are "a" where they should also be 3.
    std::string lastZero(16, 'a');
    lastZero[15] = 0;
    std::string last17(16, 'a');
    last17[15] = 17;
    std::string threeNotRepeated(16, 'a');
    threeNotRepeated[15] = 3;
    for (const Case& c : {
             Case{"not base64!", "base64 decode: illegal base64 data: length 11"},
             Case{crypto::base64Encode(std::string(15, 'a')), "cipher text length 15 is not a multiple of 16"},
             Case{crypto::base64Encode(std::string(20, 'a')), "cipher text length 20 is not a multiple of 16"},
             Case{singleBlockWith(lastZero), "invalid padding: invalid padding length 0"},
             Case{singleBlockWith(last17), "invalid padding: invalid padding length 17"},
             Case{singleBlockWith(threeNotRepeated), "invalid padding: invalid padding byte"},
         }) {
        auto result = decryptWith(testKey(), c.stored);
        ASSERT_FALSE(result) << c.stored;
        EXPECT_EQ(result.error().message, c.error);
    }
}

TEST(Cipher, UnpadRefusals) {
    EXPECT_EQ(unpadPKCS("").error().message, "empty data");
    EXPECT_EQ(unpadPKCS(std::string("ab\x03", 3)).error().message, "invalid padding byte");
    EXPECT_EQ(unpadPKCS(std::string("\x05", 1)).error().message, "invalid padding length 5");
    EXPECT_EQ(*unpadPKCS(std::string("ab\x02\x02", 4)), "ab");
    // A block made entirely of padding is valid and leaves an empty text.
    EXPECT_EQ(*unpadPKCS(std::string(16, '\x10')), "");
}

TEST(Cipher, AgreesWithOpenSslCommandLine) {
    // The shell receives this text in single quotes, which keep the semicolons literal, so it must
    // not contain a single quote itself. printf '%s' adds no newline that would be encrypted along
    // with it.
    std::string plain = "Data Source=db1;Initial Catalog=Vakor;User ID=sa;Password=p@ss;w0rd";
    std::string fromCli = runCommand("printf '%s' '" + plain + "' | openssl enc -aes-256-cbc -K " + kKeyHex +
                                     " -iv " + kIvHex + " -base64 -A");
    ASSERT_FALSE(fromCli.empty()) << "openssl command line not available";
    EXPECT_EQ(*decryptWith(testKey(), fromCli), plain);
    // The reverse direction matters as well: an error shared by encryption and decryption would
    // cancel out in a round trip, but not against another implementation.
    std::string toCli = runCommand("printf '%s' '" + *encryptWith(testKey(), plain) + "' | openssl enc -d -aes-256-cbc -K " +
                                   kKeyHex + " -iv " + kIvHex + " -base64 -A");
    EXPECT_EQ(toCli, plain);
}

TEST(Cipher, InstalledKeyIsRequired) {
    // Empty text encrypts to empty text without needing a key, so this comes before the
    // installation.
    EXPECT_EQ(*encryptVakor(""), "");
    installCipherKey(testKey());
    EXPECT_TRUE(cipherKeyInstalled());
    EXPECT_EQ(*decryptVakor(*encryptVakor("x")), "x");
}

// A process of its own, started afresh (the "threadsafe" style runs the test program again), so
// no other test of this program can have installed a key before it.
TEST(CipherDeathTest, WithoutAnInstalledKeyEncryptAndDecryptAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child process would not reach the parent, so the child sums up
    // its checks in one flag and reports it through both its exit code and its standard error,
    // which must read exactly "refused".
    EXPECT_EXIT(
        {
            const std::string refusal = "aes new: no cipher key installed";
            auto encrypted = encryptVakor("x");
            auto decrypted = decryptVakor("AAAAAAAAAAAAAAAAAAAAAA==");
            bool refused = !cipherKeyInstalled() && !encrypted && encrypted.error().message == refusal && !decrypted &&
                           decrypted.error().message == refusal && encryptVakor("").ok();
            std::fprintf(stderr, "%s", refused ? "refused" : "not refused");
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^refused$");
}

TEST(CipherKey, ParsesAndRefusesKeysAndVectors) {
    EXPECT_TRUE(parseCipherKey(kKeyHex, kIvHex));
    // Dropping two digits leaves 62 valid ones, so only the length is wrong; the 63 zeros with a
    // "g" have the right length and only a wrong digit.
    EXPECT_FALSE(parseCipherKey(std::string(kKeyHex).substr(2), kIvHex));
    EXPECT_FALSE(parseCipherKey(kKeyHex, "zz"));
    EXPECT_FALSE(parseCipherKey(std::string(63, '0') + "g", kIvHex));
    auto parsed = parseCipherKey(kKeyHex, kIvHex);
    EXPECT_EQ(formatCipherKeyFile(*parsed), std::string("key=") + kKeyHex + "\niv=" + kIvHex + "\n");
}

}  // namespace
}  // namespace vakor::config
