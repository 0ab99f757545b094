/*
 * Tests configuration loading from its parts up to the whole: splitting a connection string,
 * finding an element in XML, and then loadConfig on a real file. For the last, LoadConfigTest
 * prepares a directory and installs a key, stored encrypts a connection string under that key, and
 * writeConfig puts it in place. load reduces the outcome to one string, so success and failure are
 * compared in the same way.
 */
#include "server/config/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/config/cipher.h"
#include "server/config/cipher_key.h"

namespace vakor::config {
namespace {

TEST(ParseConnStr, NormalisesKeysAndKeepsValues) {
    struct Case {
        std::string text;
        std::map<std::string, std::string> expected;
    };
    // In the second case both spellings become "datasource", so one entry remains, with the later
    // value. "novalue;=orphan;;" yields nothing: the first piece has no "=", the second has an
    // empty key and the rest are empty.
    for (const Case& c : {
             Case{"Data Source=db1;Initial Catalog=Vakor;User ID=sa;Password=x",
                  {{"datasource", "db1"}, {"initialcatalog", "Vakor"}, {"userid", "sa"}, {"password", "x"}}},
             Case{"  data source =  db1 ; DATASOURCE=db2", {{"datasource", "db2"}}},
             Case{"DataSource=db1", {{"datasource", "db1"}}},
             Case{"Password=a=b=c", {{"password", "a=b=c"}}},
             Case{"novalue;=orphan;;", {}},
             Case{"Password=", {{"password", ""}}},
         }) {
        EXPECT_EQ(parseConnStr(c.text), c.expected) << c.text;
    }
}

TEST(FindElementText, ShallowestThenFirst) {
    struct Case {
        std::string xml;
        std::string expected;
    };
    // In the first case the deeper element comes earlier in the document, so a depth-first search
    // would wrongly return "deep". In the third, "text " and " more " are joined around the
    // comment, which leaves two spaces, and the tail after the child element is left out.
    for (const Case& c : {
             Case{"<a><b><ConnectionString>deep</ConnectionString></b><ConnectionString>shallow</ConnectionString></a>",
                  "shallow"},
             Case{"<a><ConnectionString>first</ConnectionString><ConnectionString>second</ConnectionString></a>", "first"},
             Case{"<a><ConnectionString>\n  text <!-- note --> more <x>ignored</x> tail</ConnectionString></a>",
                  "text  more"},
         }) {
        auto found = findElementText(c.xml, "ConnectionString");
        ASSERT_TRUE(found) << c.xml;
        EXPECT_EQ(*found, c.expected);
    }
    EXPECT_EQ(findElementText("<a><b/></a>", "ConnectionString").error().message, "<ConnectionString> node not found");
    EXPECT_EQ(findElementText("<ConnectionString>root only</ConnectionString>", "ConnectionString").error().message,
              "<ConnectionString> node not found");
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // parser's own description open.
    EXPECT_EQ(findElementText("<a><b></a>", "ConnectionString").error().message.rfind("XML parse failed: ", 0), 0u);
}

class LoadConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number in the name keeps test programs running at the same time out of each
        // other's directories.
        dir_ = std::filesystem::temp_directory_path() / ("vakor-config-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "Config");
        key_ = *parseCipherKey(std::string(64, 'a'), std::string(32, 'b'));
        // loadConfig decrypts with the installed key, so it must be the same one that stored
        // encrypts under.
        installCipherKey(key_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Opening the stream empties an existing file, so each call replaces the previous
    // configuration.
    void writeConfig(const std::string& xml) { std::ofstream(dir_ / "Config" / "VakorServer.xml") << xml; }
    std::string stored(const std::string& plain) { return *encryptWith(key_, plain); }
    std::string load() {
        auto result = loadConfig(dir_.string());
        // The "ok " in front keeps a data source from being mistaken for an error message.
        return result ? "ok " + result->dataSource : result.error().message;
    }

    std::filesystem::path dir_;
    CipherKey key_;
};

TEST_F(LoadConfigTest, ReportsEachFailureWithItsCause) {
    // This check has to come before the first writeConfig, as it needs the file to be absent. The
    // rest follow the order of the steps in loadConfig, each getting one step further.
    EXPECT_EQ(load(), "Config file not found: " + (dir_ / "Config/VakorServer.xml").string());
    writeConfig("<Config><ConnectionString>");
    EXPECT_EQ(load().rfind("XML parse failed: ", 0), 0u);
    writeConfig("<Config><Other/></Config>");
    EXPECT_EQ(load(), "<ConnectionString> node not found");
    // "AAAA" is valid Base64 for three bytes, so decoding succeeds and the block length check is
    // what fails.
    writeConfig("<Config><ConnectionString>AAAA</ConnectionString></Config>");
    EXPECT_EQ(load(), "decrypt failed: cipher text length 3 is not a multiple of 16");
    // The user is left out, so the message shows an empty USER. The password is present but must
    // not appear in the message.
    writeConfig("<Config><ConnectionString>" + stored("Data Source=db1\\inst;Initial Catalog=Vakor;Password=x") +
                "</ConnectionString></Config>");
    EXPECT_EQ(load(), "Incomplete connection string: SERVER=db1\\inst, DATABASE=Vakor, USER=");
}

TEST_F(LoadConfigTest, AppendsTheDefaultPortOnlyWithoutOne) {
    struct Case {
        std::string dataSource;
        std::string expected;
    };
    for (const Case& c : {Case{"db1", "ok db1,1433"}, Case{"db1\\SQLEXPRESS", "ok db1\\SQLEXPRESS,1433"},
                          Case{"db1,1500", "ok db1,1500"}, Case{"sqlite:demo.db", "ok sqlite:demo.db"}}) {
        // The line breaks and indentation around the stored text check that it is trimmed before
        // it is decoded.
        writeConfig("<Config>\n  <ConnectionString>\n    " +
                    stored("Data Source=" + c.dataSource + ";Initial Catalog=Vakor;User ID=sa") +
                    "\n  </ConnectionString>\n</Config>");
        EXPECT_EQ(load(), c.expected);
    }
}

}  // namespace
}  // namespace vakor::config
