// The account queries and the password check on a real database built from the schema.
//
// The stored hashes were computed independently with Python, as the recorder stores them:
//   base64.b64encode(hashlib.sha256(upper(password).encode() + salt).digest() + salt)
// where upper() is the Unicode simple upper-case mapping ("straße" -> "STRAßE", "ıi" -> "II").
#include "auth/accounts.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/log.h"
#include "server/db/testing/test_database.h"

namespace vakor::auth {
namespace {

namespace fs = std::filesystem;

// password "secret", salt 01 02 ... 10 (16 bytes)
const std::string kSecretHash = "1a75mQaTJ4uST70l9PessFRVp+wchcZdcs10MPlEdcDCHnDWOWBBIZwOYntTUe3N";
// password "رمز۱۲۳عبور", salt 00 ff 10 80
const std::string kPersianHash = "miJqEc7EdoAbogknRx5L3DZBsVf/QwbZ70SS9DayYFUA/xCA";
// password "straße" (upper "STRAßE"), salt "salt"
const std::string kSharpSHash = "jHYbygOetD4S/x75RbnIDjuheK8CWmerj6FxgkvI/jVzYWx0";
// password "ıi" (upper "II"), salt "tr"
const std::string kDotlessIHash = "9zglf+GV2etw8j2r3LcHntGbUgN1eaDNnuR9lhLUuSl0cg==";
// password "café", salt 07
const std::string kCafeHash = "fCvOAmRUQJjrJll3/gw8PoE6ghGpzOzvTgaugN7CXnIH";
// password "operator", no salt: SHA-256 of "OPERATOR" alone, 44 characters
const std::string kNoSaltHash = "tNohc0WT/JPcNJI6Lucpe6KgJRfkdfgcLtlczkqmbBg=";
// the same with non-zero padding bits: decodes to the same bytes, but is not the same text
const std::string kOddPaddingHash = "tNohc0WT/JPcNJI6Lucpe6KgJRfkdfgcLtlczkqmbBh=";
// 44 characters that decode to 31 bytes
const std::string kShortDigestHash = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ==";
// password "", salt "abc"
const std::string kEmptyPasswordHash = "uncSq56Cm+yJEAIuXs8hU1OGIiZQD2nplUQ/OkRJXy6qSyG=";

// Pads n with zeros to the twelve digits of the last group, so guid(12) ends in 000000000012. The
// seeding and the expectations both call it, which lets a test derive the expected VFID from the
// account's id alone.
std::string guid(int n) {
    std::string digits = std::to_string(n);
    return "0000000a-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// Gives the bare word NULL for nullopt and otherwise a quoted literal with each single quote
// doubled, so o'k becomes 'o''k'.
std::string sqlLiteral(const std::optional<std::string>& text) {
    if (!text) return "NULL";
    std::string out = "'";
    for (char c : *text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// One row to insert into [User]. The noActive text is pasted into the script unchanged, so a
// string value has to bring its own quotes, as "'False'" does, while 0 and 1 go in as they are.
struct SeedAccount {
    int id;
    std::optional<std::string> nickname;
    std::optional<std::string> password;
    std::string noActive = "NULL";  // SQL literal
    bool nullGuid = false;
};

// The ids run from 1 without gaps and in list order, because the active users test finds the seed
// of an account at index ID - 1. Add new accounts at the end with the next id. Several rows share
// kSecretHash so that they differ from the plain "secret" account just in the column under test.
const std::vector<SeedAccount> kAccounts = {
    {1, "secret", kSecretHash},
    {2, "padded", " \r\n" + kSecretHash + "\n "},
    {3, "مریم", kPersianHash},
    {4, "sharp", kSharpSHash},
    {5, "turkish", kDotlessIHash},
    {6, "cafe", kCafeHash},
    {7, "nosalt", kNoSaltHash},
    {8, "shorthash", kNoSaltHash.substr(0, 43)},
    {9, "notbase64", std::string(44, '!')},
    {10, "oddpadding", kOddPaddingHash},
    {11, "short31", kShortDigestHash},
    {12, "nopassword", std::nullopt},
    {13, "inactiveOne", kSecretHash, "1"},
    {14, "inactiveTrue", kSecretHash, "'True'"},
    {15, "activeFalse", kSecretHash, "'False'"},
    {16, "activeZero", kSecretHash, "0"},
    {17, "   ", kSecretHash},
    {18, "  spaced  ", kSecretHash},
    {19, "nullguid", kSecretHash, "NULL", true},
    {20, std::nullopt, kSecretHash},
    {21, "emptypw", kEmptyPasswordHash},
};

// The log of this test process, in a directory of its own; started once.
const std::string& logFile() {
    // A function-local static runs the lambda on the first call and keeps its result, so later
    // fixtures reuse the same log. mkdtemp replaces the X characters inside the pattern itself,
    // which is why the pattern is a modifiable string. A failure gives an empty path, which SetUp
    // turns into a test failure.
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "vakor-accounts-log-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::string();
        initLog((pattern + "/accounts_test").c_str());
        return logFilePath();
    }();
    return path;
}

// Returns the whole log so far, including lines from tests that ran earlier in this process, so a
// search in it should name the user it is about.
std::string logText() {
    std::ifstream in(logFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Accounts : public ::testing::Test {
protected:
    // Calling logFile here starts the log before a test body makes its first login. A failed
    // assertion in SetUp keeps GoogleTest from running the body, so no test works on a half-seeded
    // table.
    void SetUp() override {
        ASSERT_FALSE(logFile().empty());
        std::string script;
        for (const SeedAccount& a : kAccounts) {
            script += "INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) VALUES (" + std::to_string(a.id) +
                      ", " + sqlLiteral(a.nickname) + ", " + (a.nullGuid ? "NULL" : sqlLiteral(guid(a.id))) + ", " +
                      sqlLiteral(a.password) + ", " + a.noActive + ");\n";
        }
        auto seeded = database_.run(script);
        ASSERT_TRUE(seeded) << seeded.error().message;
    }

    // GoogleTest builds a new fixture object for each test, so this member is constructed and
    // seeded anew each time.
    db::testing::TestDatabase database_;
};

// One login attempt and its outcome. An empty refusal means the login must succeed, and then id
// and nickname are compared; otherwise the error text must equal refusal and those two are
// ignored.
struct LoginCase {
    const char* name;
    std::string username;
    std::string password;
    std::string refusal;  // empty: accepted
    int id = 0;           // when accepted
    std::string nickname = "";
};

// Takes the seeded table from Accounts and adds the parameter, so each case below runs as a test
// with its own fixture.
class ValidateLogin : public Accounts, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ValidateLogin, AcceptsOrRefusesAsTheStoredHashSays) {
    const LoginCase& c = GetParam();
    auto user = validateLogin(database_.db(), c.username, c.password);
    if (c.refusal.empty()) {
        ASSERT_TRUE(user.ok()) << user.error().message;
        EXPECT_EQ(user->ID, c.id);
        EXPECT_EQ(user->Nickname, c.nickname);
        // The seed wrote guid(id) into VF_Id, so a match shows that the right column was read and
        // that the GUID keeps the same text form on its way back.
        EXPECT_EQ(user->VFID, guid(c.id));
    } else {
        ASSERT_FALSE(user.ok()) << "accepted as " << user->Nickname;
        EXPECT_EQ(user.error().message, c.refusal);
    }
}

// The cases follow the branches of checkLogin. The 43-character text is stopped by the length
// check, whereas the 44 exclamation marks pass it and are turned down by verifyHash, hence the
// different refusals. In the nullGuid case the text is built in two layers: readUser reports the
// NULL column and checkLogin puts "query user" in front. An inactive account gives the same "user
// not found" as an unknown name, because the SQL condition already leaves it out. The first field
// becomes part of the test name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateLogin,
    ::testing::Values(
        LoginCase{"right", "secret", "secret", "", 1, "secret"},
        LoginCase{"passwordInUpperCase", "secret", "SECRET", "", 1, "secret"},
        LoginCase{"passwordInMixedCase", "secret", "SeCrEt", "", 1, "secret"},
        LoginCase{"nameInOtherCaseGivesTheStoredName", "SECRET", "secret", "", 1, "secret"},
        LoginCase{"passwordWithTrailingSpace", "secret", "secret ", "bad password"},
        LoginCase{"emptyPassword", "secret", "", "bad password"},
        LoginCase{"storedTextWithSpaceAndLineBreaksAround", "padded", "secret", "", 2, "padded"},
        LoginCase{"persianNameAndPassword", "مریم", "رمز۱۲۳عبور", "", 3, "مریم"},
        LoginCase{"persianPasswordWithLatinDigits", "مریم", "رمز123عبور", "bad password"},
        LoginCase{"sharpSStaysSharpS", "sharp", "STRAßE", "", 4, "sharp"},
        LoginCase{"sharpSLowerCase", "sharp", "straße", "", 4, "sharp"},
        LoginCase{"sharpSIsNotDoubleS", "sharp", "STRASSE", "bad password"},
        LoginCase{"dotlessIUpperCasesToI", "turkish", "ıi", "", 5, "turkish"},
        LoginCase{"dotlessITypedAsCapitals", "turkish", "II", "", 5, "turkish"},
        LoginCase{"dotlessITypedAsDottedSmall", "turkish", "ii", "", 5, "turkish"},
        LoginCase{"accentedCapital", "cafe", "CAFÉ", "", 6, "cafe"},
        LoginCase{"accentDropped", "cafe", "cafe", "bad password"},
        LoginCase{"noSalt", "nosalt", "operator", "", 7, "nosalt"},
        LoginCase{"noSaltUpperCase", "nosalt", "OPERATOR", "", 7, "nosalt"},
        LoginCase{"storedTextOf43Characters", "shorthash", "operator", "invalid stored password hash"},
        LoginCase{"storedTextNotBase64", "notbase64", "operator", "bad password"},
        LoginCase{"storedTextWithOddPaddingBits", "oddpadding", "operator", "bad password"},
        LoginCase{"storedTextOfA31ByteDigest", "short31", "operator", "bad password"},
        LoginCase{"noStoredPasswordAndNoneTyped", "nopassword", "", "", 12, "nopassword"},
        LoginCase{"noStoredPasswordButOneTyped", "nopassword", "x", "bad password"},
        LoginCase{"emptyPasswordStoredHashed", "emptypw", "", "", 21, "emptypw"},
        LoginCase{"emptyPasswordStoredHashedWrongTyped", "emptypw", " ", "bad password"},
        LoginCase{"inactiveByOne", "inactiveOne", "secret", "user not found"},
        LoginCase{"inactiveByTrue", "inactiveTrue", "secret", "user not found"},
        LoginCase{"activeByFalse", "activeFalse", "secret", "", 15, "activeFalse"},
        LoginCase{"activeByZero", "activeZero", "secret", "", 16, "activeZero"},
        LoginCase{"unknown", "nobody", "secret", "user not found"},
        LoginCase{"quoteInName", "secret' OR '1'='1", "secret", "user not found"},
        LoginCase{"nullGuid", "nullguid", "secret", "query user: scan: column VF_Id is NULL"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the 21 seeded accounts 16 remain: 13 and 14 are deactivated, 17 has a blank nickname, 19 has
// no GUID and 20 has no nickname.
TEST_F(Accounts, ActiveUsersAreTrimmedSortedAndOnlyReadableOnes) {
    auto users = getActiveUsers(database_.db());
    ASSERT_TRUE(users.ok()) << users.error().message;
    std::vector<std::string> names;
    for (const User& user : *users) names.push_back(user.Nickname);
    // "spaced" leads the list because the database sorts the stored text, which begins with two
    // spaces, and readUser trims it afterwards. Sorting after the trim would put it between
    // "shorthash" and "turkish".
    EXPECT_EQ(names, (std::vector<std::string>{"spaced", "activeFalse", "activeZero", "cafe", "emptypw", "nopassword",
                                               "nosalt", "notbase64", "oddpadding", "padded", "secret", "sharp",
                                               "short31", "shorthash", "turkish", "مریم"}));
    for (const User& user : *users) {
        SCOPED_TRACE(user.Nickname);
        EXPECT_EQ(user.VFID, guid(static_cast<int>(user.ID)));
        const SeedAccount& seed = kAccounts[static_cast<std::size_t>(user.ID - 1)];
        // The hash is compared untrimmed: account 2 still carries its spaces and line breaks here,
        // since checkLogin trims them for its own use. For account 12 both sides are nullopt.
        EXPECT_EQ(user.Password, seed.password);
    }
}

TEST_F(Accounts, AFailingQueryIsAnError) {
    // Without the table the queries themselves fail, which differs from a query that succeeds with
    // no rows.
    ASSERT_TRUE(database_.run("DROP TABLE [User];"));
    auto users = getActiveUsers(database_.db());
    ASSERT_FALSE(users.ok());
    // Searching backwards from position 0 can match just at the start, so this is a prefix test;
    // the rest of the message comes from the database and is not fixed here.
    EXPECT_EQ(users.error().message.rfind("query users: ", 0), 0u) << users.error().message;
    auto user = validateLogin(database_.db(), "secret", "secret");
    ASSERT_FALSE(user.ok());
    EXPECT_EQ(user.error().message.rfind("query user: ", 0), 0u) << user.error().message;
}

TEST_F(Accounts, EveryStepIsLoggedWithoutThePassword) {
    const std::string typed = "typed-password-never-logged";
    // The four logins take different ways through checkLogin: a hash that is verified, one that is
    // too short, a NULL password and a name without an account.
    ASSERT_FALSE(validateLogin(database_.db(), "secret", typed).ok());
    ASSERT_FALSE(validateLogin(database_.db(), "shorthash", typed).ok());
    ASSERT_FALSE(validateLogin(database_.db(), "nopassword", typed).ok());
    ASSERT_FALSE(validateLogin(database_.db(), "nobody", typed).ok());
    std::string log = logText();
    // Each entry is a fragment from the level onwards, so what precedes it on the line doesn't
    // matter. The length 64 comes from a 32-byte digest plus a 16-byte salt: 48 bytes make 16
    // groups of 4 characters.
    for (const std::string& line : {
             std::string("| DEBUG | LOGIN_START | User: secret"),
             std::string("| DEBUG | LOGIN_QUERY | User: secret | Err: <nil> | Password.Valid: true"),
             std::string("| DEBUG | LOGIN_VERIFY | User: secret | StoredHashLen: 64"),
             std::string("| WARN | LOGIN_BAD_HASH | User: shorthash | HashLen: 43"),
             std::string("| DEBUG | LOGIN_QUERY | User: nopassword | Err: <nil> | Password.Valid: false"),
             std::string("| DEBUG | LOGIN_NULL_PASSWORD | User: nopassword"),
             std::string("| DEBUG | LOGIN_QUERY | User: nobody | Err: no rows in result set | Password.Valid: false"),
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // LOGIN_VERIFY is written after the length check, so its absence shows that checkLogin had
    // already returned.
    EXPECT_EQ(log.find("LOGIN_VERIFY | User: shorthash"), std::string::npos) << "a short hash is not decoded";
    // The typed text is long and unusual so that no ordinary log line could contain it by chance.
    EXPECT_EQ(log.find(typed), std::string::npos);
}

}  // namespace
}  // namespace vakor::auth
