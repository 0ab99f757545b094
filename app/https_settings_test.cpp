// Where the HTTPS certificate is named: the environment first, then VakorServer.xml.
#include "app/https_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vakor {
namespace {

namespace fs = std::filesystem;

// Every variable the loader reads; the fixture clears them all.
constexpr const char* kVariables[] = {"VAKOR_HTTPS_CERT", "VAKOR_HTTPS_KEY", "VAKOR_HTTP_REDIRECT_PORT"};

// Gives each test a program directory of its own and an environment without these variables, so
// settings of the calling shell cannot change a result.
class HttpsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) ::unsetenv(name);
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/vakor-https-settings-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        fs::create_directories(dir_ + "/Config");
        // Starts from a file that names none of the HTTPS elements.
        writeXml("");
    }
    void TearDown() override {
        // A test may have set these, and the environment lasts as long as the process, so they are
        // cleared for the next test too.
        for (const char* name : kVariables) ::unsetenv(name);
        fs::remove_all(dir_);
    }
    void writeXml(const std::string& elements) {
        // Replaces the whole file. The stream is a temporary that closes at the end of this
        // statement, so the text is on disk before the loader reads it.
        std::ofstream(dir_ + "/Config/VakorServer.xml")
            << "<VakorServer><ConnectionString>x</ConnectionString>" << elements << "</VakorServer>";
    }

    std::string dir_;
};

TEST_F(HttpsSettingsTest, NothingNamedIsPlainHttp) {
    auto settings = loadHttpsSettings(dir_);
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_FALSE(settings->enabled());
    EXPECT_FALSE(settings->redirectPort);
}

TEST_F(HttpsSettingsTest, TheConfigurationFileNamesFilesBesideTheProgram) {
    // One relative and one absolute path: the first must be placed under the program directory,
    // the second left alone.
    writeXml("<HttpsCertificate>Config/site.pem</HttpsCertificate><HttpsPrivateKey>/etc/vakor/site.key</HttpsPrivateKey>"
             "<HttpRedirectPort>8080</HttpRedirectPort>");
    auto settings = loadHttpsSettings(dir_);
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_EQ(settings->certificateFile, dir_ + "/Config/site.pem");
    EXPECT_EQ(settings->privateKeyFile, "/etc/vakor/site.key");
    EXPECT_EQ(settings->redirectPort, 8080);
}

TEST_F(HttpsSettingsTest, TheEnvironmentWinsOverTheFile) {
    // Both files are named in both places, so a value taken from the wrong source would show.
    writeXml("<HttpsCertificate>Config/site.pem</HttpsCertificate><HttpsPrivateKey>Config/site.key</HttpsPrivateKey>");
    ::setenv("VAKOR_HTTPS_CERT", "/run/cert.pem", 1);
    ::setenv("VAKOR_HTTPS_KEY", "key.pem", 1);
    auto settings = loadHttpsSettings(dir_);
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_EQ(settings->certificateFile, "/run/cert.pem");
    // A relative path from the environment is resolved against the program directory too, not the
    // working directory.
    EXPECT_EQ(settings->privateKeyFile, dir_ + "/key.pem");
}

TEST_F(HttpsSettingsTest, IncompleteOrWrongSettingsAreErrors) {
    struct Case {
        const char* name;
        std::string elements;
    };
    // The port cases name both files, so that only the port can be at fault. 65536 is the first
    // number above the valid range.
    for (const Case& c : {Case{"certificateAlone", "<HttpsCertificate>c.pem</HttpsCertificate>"},
                          Case{"keyAlone", "<HttpsPrivateKey>k.pem</HttpsPrivateKey>"},
                          Case{"redirectWithoutHttps", "<HttpRedirectPort>8080</HttpRedirectPort>"},
                          Case{"portNotANumber", "<HttpsCertificate>c</HttpsCertificate><HttpsPrivateKey>k</HttpsPrivateKey>"
                                                 "<HttpRedirectPort>web</HttpRedirectPort>"},
                          Case{"portTooLarge", "<HttpsCertificate>c</HttpsCertificate><HttpsPrivateKey>k</HttpsPrivateKey>"
                                               "<HttpRedirectPort>65536</HttpRedirectPort>"}}) {
        SCOPED_TRACE(c.name);
        writeXml(c.elements);
        auto settings = loadHttpsSettings(dir_);
        EXPECT_FALSE(settings);
        // error() is read only when there is one; the failed expectation above does not end the
        // case.
        if (!settings) {
            // Checks only that the message begins with "https: ", not its wording.
            EXPECT_EQ(settings.error().message.rfind("https: ", 0), 0u) << settings.error().message;
        }
    }
}

}  // namespace
}  // namespace vakor
