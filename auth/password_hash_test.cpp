/*
 * Checks the text computeHash builds and what verifyHash accepts. The fixed vectors tie
 * computeHash to results worked out independently, so the two functions cannot merely agree on a
 * shared mistake. The other tests build their texts with computeHash and look at one property
 * each, such as case, malformed UTF-8 or refusal.
 */
#include "auth/password_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/config/crypto.h"

namespace vakor::auth {
namespace {

// Expected texts computed independently with Python 3:
//   simple_upper = lambda s: ''.join(c.upper() if len(c.upper()) == 1 else c for c in s)
//   base64.b64encode(hashlib.sha256(simple_upper(pw).encode('utf-8') + salt).digest() + salt)
// (one-character upper-casing stands for the Unicode simple mapping: "ß" stays "ß").
struct Vector {
    std::string password;
    std::string saltHex;
    std::string stored;
};

// The first two rows differ only in case and share one stored text. Salts such as 00ff and 8081
// are not valid UTF-8, so the salt must pass through as raw bytes.
const std::vector<Vector> kVectors = {
    {"admin", "000102030405060708090a0b0c0d0e0f", "bJGG3wKBcUhLN7sdgC36CyUm156pnamNg469sPbgPcsAAQIDBAUGBwgJCgsMDQ4P"},
    {"Admin", "000102030405060708090a0b0c0d0e0f", "bJGG3wKBcUhLN7sdgC36CyUm156pnamNg469sPbgPcsAAQIDBAUGBwgJCgsMDQ4P"},
    {"پسورد۱۲۳", "73616c74", "/iDkxKOb1whcqqcCK62nFyUNIzxmT86m4kkjSneGV0FzYWx0"},
    {"straße", "00ff", "UmNBtIC2/dirOTn/O8untywvrTpgStv4f/AiHquVSFwA/w=="},
    {"ıi", "", "LlYf8jVcBkhO/EFmGbW39/wFWs205bbbekvApQFrGeM="},
    {"ǆσς", "78797a", "s7BMEp6qDJlBrBmhTggyoqDGsOrE6gIF3LJMYHlc4q94eXo="},
    {"", "616263", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa1hYmM="},
    {"Grüße Ä", "8081", "7yZLdkJxu0GGPJaRiT/F3/KdxJIz2zGkoI6xIcFGrQuAgQ=="},
};

std::string salt(const std::string& hex) { return *crypto::hexDecode(hex); }

TEST(PasswordHash, ComputeHashMatchesIndependentVectors) {
    for (const auto& v : kVectors) {
        EXPECT_EQ(computeHash(v.password, salt(v.saltHex)), v.stored) << v.password;
    }
}

// verifyHash is given no salt, so this also checks that it splits the salt off the decoded text.
TEST(PasswordHash, VerifyHashAcceptsEachVectorsPassword) {
    for (const auto& v : kVectors) EXPECT_TRUE(verifyHash(v.password, v.stored)) << v.password;
}

TEST(PasswordHash, CaseDoesNotMatterEitherWay) {
    std::string stored = computeHash("secret", "NaCl");
    EXPECT_TRUE(verifyHash("SECRET", stored));
    EXPECT_TRUE(verifyHash("SeCrEt", stored));
    EXPECT_TRUE(verifyHash("secret", computeHash("SECRET", "NaCl")));
}

TEST(PasswordHash, SimpleMappingKeepsSharpSAndMapsDotlessI) {
    // Full case mapping would turn "ß" into "SS"; the recorder's simple mapping does not.
    EXPECT_NE(computeHash("straße", "s"), computeHash("STRASSE", "s"));
    EXPECT_EQ(computeHash("straße", "s"), computeHash("STRAßE", "s"));
    // Both ı and i map to I, so the same two bytes are hashed.
    EXPECT_EQ(computeHash("ıi", ""), computeHash("II", ""));
}

TEST(PasswordHash, NoSaltGivesTheBareDigestIn44Characters) {
    std::string stored = computeHash("pass", "");
    // 32 bytes are ten groups of three and one of two: 11 groups of four characters, the last one
    // padded.
    EXPECT_EQ(stored.size(), 44u);
    EXPECT_EQ(stored, crypto::base64Encode(crypto::sha256("PASS")));
    EXPECT_TRUE(verifyHash("pass", stored));
}

TEST(PasswordHash, RefusesWrongPasswordsAndUnusableTexts) {
    std::string stored = computeHash("right", "0123456789abcdef");
    struct Case {
        std::string password, stored, why;
    };
    // The good text is 32 + 16 = 48 bytes, 64 characters without padding. Cutting four characters
    // leaves valid Base64 with a 13-byte salt, so only the recomputed hash can refuse it.
    // Replacing four keeps the length right, which leaves the alphabet as the fault.
    const std::vector<Case> cases = {
        {"wrong", stored, "another password"},
        {"right", stored.substr(0, 43), "43 characters: not Base64"},
        {"right", "!!!!" + stored.substr(4), "characters outside the alphabet"},
        {"right", crypto::base64Encode(std::string(31, 'x')), "decodes to fewer than 32 bytes"},
        {"right", " " + stored, "untrimmed text is not decoded"},
        {"right", stored.substr(0, stored.size() - 4), "salt cut short"},
        {"", stored, "empty password"},
    };
    for (const auto& c : cases) EXPECT_FALSE(verifyHash(c.password, c.stored)) << c.why;
}

TEST(PasswordHash, MalformedUtf8UpperCasesAsReplacementCharacters) {
    // One U+FFFD per malformed byte, so two different broken inputs of one length agree.
    EXPECT_EQ(computeHash("a\xff", "s"), computeHash("A\xfe", "s"));
    // These three bytes are U+FFFD in UTF-8, so the real character hashes like a broken byte.
    EXPECT_EQ(computeHash("a\xff", "s"), computeHash("A\xEF\xBF\xBD", "s"));
}

}  // namespace
}  // namespace vakor::auth
