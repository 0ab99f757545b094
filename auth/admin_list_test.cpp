/*
 * Checks the administrator list from its text to its answers: splitting and lower-casing names,
 * matching nicknames, reading the AdminUsers element, and choosing between environment and file.
 * Most checks are tables of cases run through one parameterized test each. The file tests write
 * exact bytes into a temporary directory of their own and pass the path in, so the process-wide
 * list behind administrators() is not touched.
 */
#include "auth/admin_list.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace vakor::auth {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

struct ParseCase {
    const char* name;
    std::string text;
    Names expected;
};

class ParseAdminList : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAdminList, GivesTrimmedLowerCaseNames) { EXPECT_EQ(parseAdminList(GetParam().text), GetParam().expected); }

// The last two cases pin the mapping of single code points. A capital sigma at the end of a word
// becomes σ, not the final form ς that full lower-casing would choose, and İ becomes a plain i
// with no combining dot after it. Because nicknames go through the same mapping, changing it on
// one side alone would stop such names from matching.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAdminList,
    ::testing::Values(
        ParseCase{"one", "admin", {"admin"}},
        ParseCase{"spacesCaseAndTrailingCommas", "  Admin , OPERATOR ,, ", {"admin", "operator"}},
        ParseCase{"tabsAndLineBreaks", "\tadmin\r\n,\noperator\t", {"admin", "operator"}},
        ParseCase{"trailingComma", "admin,", {"admin"}},
        ParseCase{"sameNameTwice", "admin,ADMIN, Admin", {"admin"}},
        ParseCase{"spaceInsideKept", "Ali Rezaei", {"ali rezaei"}},
        ParseCase{"empty", "", {}},
        ParseCase{"onlyCommasAndSpaces", " , ,, ", {}},
        ParseCase{"persianHasNoCase", "مدیر, کاربر", {"مدیر", "کاربر"}},
        ParseCase{"latinBeyondAscii", "ÄRZTE,Émile", {"ärzte", "émile"}},
        ParseCase{"greekSigmaBySimpleMapping", "ΣΑΣ", {"σασ"}},
        ParseCase{"dottedCapitalIBySimpleMapping", "İNCİ", {"inci"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdminList, MatchesNamesWithoutRegardToCaseOrSurroundingSpaces) {
    AdminList list(parseAdminList("admin, Operator"));
    EXPECT_TRUE(list.allows("admin"));
    EXPECT_TRUE(list.allows("ADMIN"));
    EXPECT_TRUE(list.allows("  Operator "));
    // A mere beginning of a listed name is not enough: the whole nickname has to be equal.
    EXPECT_FALSE(list.allows("adm"));
    EXPECT_FALSE(list.allows("former"));
    // An empty nickname is refused because the list has names; the next test shows the same
    // nickname accepted when it has none.
    EXPECT_FALSE(list.allows(""));
}

TEST(AdminList, AnEmptyListMakesEveryoneAnAdministrator) {
    // The text is not empty, but its two items are blank after trimming and are dropped.
    AdminList list(parseAdminList(" , "));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.allows("anyone"));
    EXPECT_TRUE(list.allows(""));
}

// A temporary directory holding one configuration file at a time.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vakor-admin-list-XXXXXX").string();
        // mkdtemp creates the directory and writes its final name into the pattern, so dir_ may be
        // taken from it only after this line.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "VakorServer.xml").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& bytes) {
        // Binary mode keeps the bytes exactly as given, which the UTF-16 and byte-order-mark cases
        // need; truncation replaces what an earlier write left.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    fs::path dir_;
    std::string path_;
};

struct ConfigCase {
    const char* name;
    std::string fileBytes;
    std::string expected;
};

class AdminUsersFromConfig : public ConfigFileTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(AdminUsersFromConfig, ReadsTheLeadingTextOfTheRootsChild) {
    write(GetParam().fileBytes);
    EXPECT_EQ(adminUsersFromConfig(path_), GetParam().expected);
}

// UTF-16 little-endian with a byte-order mark, for ASCII text.
std::string utf16le(const std::string& ascii) {
    // Starts with the mark FF FE, then follows each character with a zero byte, so "<" becomes 3C
    // 00. This holds for ASCII alone, where the high byte is zero.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The element counts just as a direct child of the root, whatever the root is called, so the
// deeper one and the root itself give no text. In commentInsideTheText the parser leaves two
// pieces, "ad" and "min", which are joined without a gap. brokenXml does contain the name, yet
// gives nothing because the failed parse is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdminUsersFromConfig,
    ::testing::Values(
        ConfigCase{"directChild", "<Config><AdminUsers>admin, Operator</AdminUsers></Config>", "admin, Operator"},
        ConfigCase{"besideTheConnectionString",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VakorServer>\n"
                   "  <ConnectionString>abc=</ConnectionString>\n"
                   "  <AdminUsers>\n    admin,\n  </AdminUsers>\n</VakorServer>",
                   "admin,"},
        ConfigCase{"nestedDeeperIsNotRead", "<Config><Web><AdminUsers>admin</AdminUsers></Web></Config>", ""},
        ConfigCase{"theRootItselfIsNotRead", "<AdminUsers>admin</AdminUsers>", ""},
        ConfigCase{"commentSkipped", "<Config><AdminUsers><!-- was: bob -->admin</AdminUsers></Config>", "admin"},
        ConfigCase{"commentInsideTheText", "<Config><AdminUsers>ad<!-- x -->min</AdminUsers></Config>", "admin"},
        ConfigCase{"textEndsAtTheFirstChildElement",
                   "<Config><AdminUsers>admin<Extra>bob</Extra>,carol</AdminUsers></Config>", "admin"},
        ConfigCase{"cdata", "<Config><AdminUsers><![CDATA[admin,<op>]]></AdminUsers></Config>", "admin,<op>"},
        ConfigCase{"entities", "<Config><AdminUsers>a&amp;b</AdminUsers></Config>", "a&b"},
        ConfigCase{"emptyElement", "<Config><AdminUsers/></Config>", ""},
        ConfigCase{"onlySpaces", "<Config><AdminUsers>   </AdminUsers></Config>", ""},
        ConfigCase{"missingElement", "<Config><ConnectionString>abc=</ConnectionString></Config>", ""},
        ConfigCase{"notXml", "AdminUsers=admin", ""},
        ConfigCase{"brokenXml", "<Config><AdminUsers>admin</Config>", ""},
        ConfigCase{"emptyFile", "", ""},
        ConfigCase{"persianWithByteOrderMark", "\xEF\xBB\xBF<Config><AdminUsers>مدیر</AdminUsers></Config>",
                   "مدیر"},
        ConfigCase{"utf16", utf16le("<Config><AdminUsers>admin</AdminUsers></Config>"), "admin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, AMissingFileGivesNoText) { EXPECT_EQ(adminUsersFromConfig(path_ + ".missing"), ""); }

// The env field separates two states: nullopt is passed on as a null pointer, like an unset
// variable, and "" as a variable that is set but empty.
struct SourceCase {
    const char* name;
    std::optional<std::string> env;
    std::optional<std::string> fileBytes;  // nullopt: no file
    Names expected;
};

class LoadAdminList : public ConfigFileTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(LoadAdminList, TakesTheFirstSourceThatApplies) {
    // Without fileBytes nothing is written, so path_ names a file that doesn't exist.
    if (GetParam().fileBytes) write(*GetParam().fileBytes);
    const char* env = GetParam().env ? GetParam().env->c_str() : nullptr;
    EXPECT_EQ(loadAdminList(env, path_), GetParam().expected);
}

// The capital B matters: the expected "bob" shows that names from the file are lower-cased like
// those from the environment.
const std::string kFileNamingBob = "<Config><AdminUsers>Bob</AdminUsers></Config>";

// The file names Bob even where the environment is used, so a wrong choice of source would show up
// in the result. With ", ," the expected set is empty, not {"bob"}, since a value without names
// still shuts out the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadAdminList,
    ::testing::Values(SourceCase{"environmentWins", " Admin ,operator,", kFileNamingBob, {"admin", "operator"}},
                      SourceCase{"emptyEnvironmentFallsToFile", "", kFileNamingBob, {"bob"}},
                      SourceCase{"unsetEnvironmentFallsToFile", std::nullopt, kFileNamingBob, {"bob"}},
                      SourceCase{"environmentOfOnlyCommasGivesNoNames", ", ,", kFileNamingBob, {}},
                      SourceCase{"noSourceGivesNoNames", std::nullopt, std::nullopt, {}},
                      SourceCase{"unreadableFileGivesNoNames", std::nullopt, "<Config>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vakor::auth
