// The server program as an operator meets it: exit codes, the log, the template directory, the
// session key file, and the HTTP answers every route shares.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/config/cipher.h"
#include "server/config/cipher_key.h"
#include "server/testing/file_text.h"
#include "server/testing/server_fixture.h"
#include "server/web/session_cookie.h"

namespace vakor {
namespace {

namespace fs = std::filesystem;
using testing::TestServer;

using vakor::testing::readFile;

// Binary mode keeps line breaks as they are, which the session key test needs, since it compares
// the file byte for byte. The temporary stream closes the file at the end of the statement.
void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Gives the rest of the line after the marker, or an empty string when the log has no such line.
// The marker is 24 characters long: found at 100 with the line ending at 150, the path has 150 -
// 100 - 24 = 26 characters. Without a line end the length becomes huge and substr cuts it at the
// end of the text.
std::string templateDirFrom(const std::string& log) {
    const std::string marker = "Templates extracted to: ";
    auto at = log.find(marker);
    if (at == std::string::npos) return "";
    auto end = log.find('\n', at);
    return log.substr(at + marker.size(), end - at - marker.size());
}

// Both outcomes are decided in runServer before serve opens the log. One installation is enough
// for all the cases, because none of them may write to it.
TEST(Startup, BadCommandLinesEndWithCode2BeforeAnyLogAndHelpWith0) {
    auto dir = testing::makeDemoInstallation(20, 1);
    ASSERT_TRUE(dir) << dir.error().message;
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    for (const Case& c : {Case{{"-port", "word"}, 2}, Case{{"-nope"}, 2}, Case{{"-h"}, 0}}) {
        auto run = testing::runServerToExit(*dir, c.args, {});
        ASSERT_TRUE(run) << run.error().message;
        EXPECT_EQ(run->exitCode, c.code) << c.args[0];
        // "-port int" comes from the option summary, which is printed for help and after a bad
        // option alike.
        EXPECT_NE(run->output.find("-port int"), std::string::npos) << run->output;
        // A Log directory would prove that the run got as far as serve.
        EXPECT_FALSE(fs::exists(*dir + "/Log")) << "a log was written for " << c.args[0];
    }
    fs::remove_all(*dir);
}

TEST(Startup, FailuresAfterTheLogEndWithCode1AndTheirCauseInTheLog) {
    // breakIt damages a fresh installation given by its directory, and env is added to the
    // program's environment. logged is only the start of the message, as the rest may hold paths
    // or driver text that differ between machines.
    struct Case {
        std::string name;
        std::function<void(const std::string&)> breakIt;
        std::string logged;
        testing::Headers env{};
    };
    // The cases follow the order of serve: each one has to get past the steps before its own, so
    // the logged cause also shows how far the start went.
    const std::vector<Case> cases{
        {"no configuration file", [](const std::string& dir) { fs::remove(dir + "/Config/VakorServer.xml"); },
         "Config load failed: Config file not found: "},
        {"no cipher key", [](const std::string& dir) { fs::remove(dir + "/Config/vakor_cipher.key"); },
         "Config load failed: cipher key: no cipher key"},
        {"a wrong cipher key",
         [](const std::string& dir) {
             // The lengths are right, 64 hex digits for 32 bytes and 32 for 16, so the file is
             // accepted as a key and the failure comes only when the connection string is
             // decrypted.
             writeFile(dir + "/Config/vakor_cipher.key", "key=" + std::string(64, '1') + "\niv=" + std::string(32, '2') + "\n");
         },
         "Config load failed: decrypt failed: "},
        {"an unreachable database",
         [](const std::string& dir) {
             // A port that was free a moment ago has no listener, so the connection is refused at
             // once.
             auto port = testing::freeLoopbackPort();
             // Encrypted with the installation's right key, so that decryption succeeds and the
             // run fails at the database and not before it.
             auto key = config::loadCipherKey(dir);
             // The assertion leaves only this lambda, not the test, and it compiles here because
             // the lambda returns nothing.
             ASSERT_TRUE(port && key);
             auto stored = config::encryptWith(*key, "Data Source=127.0.0.1," + std::to_string(*port) +
                                                         ";Initial Catalog=Vakor;User ID=app;Password=secret");
             ASSERT_TRUE(stored);
             writeFile(dir + "/Config/VakorServer.xml",
                       "<VakorServer><ConnectionString>" + *stored + "</ConnectionString></VakorServer>");
         },
         "Database connection failed: "},
        // The environment's key wins over the installation's right key file.
        {"an environment key that is not the installation's", [](const std::string&) {},
         "Config load failed: decrypt failed: ",
         {{"VAKOR_CIPHER_KEY", std::string(64, '1')}, {"VAKOR_CIPHER_IV", std::string(32, '2')}}},
        {"only one of the two environment variables", [](const std::string&) {},
         "Config load failed: cipher key: VAKOR_CIPHER_KEY/VAKOR_CIPHER_IV: cipher vector must be 32 hex digits, got 0",
         {{"VAKOR_CIPHER_KEY", std::string(64, '1')}}},
    };
    for (const auto& c : cases) {
        // A new installation for each case, since breakIt changes files that the next case needs
        // whole.
        auto dir = testing::makeDemoInstallation(20, 1);
        ASSERT_TRUE(dir) << dir.error().message;
        c.breakIt(*dir);
        // Port 0 leaves the choice to the system, so a run that wrongly gets as far as listening
        // cannot clash with another server.
        auto run = testing::runServerToExit(*dir, {"-port", "0"}, c.env);
        ASSERT_TRUE(run) << run.error().message;
        EXPECT_EQ(run->exitCode, 1) << c.name;
        std::string log = readFile(*dir + "/Log/VakorWebServer/VakorWebServer.log");
        EXPECT_NE(log.find("| INFO | VakorWebServer starting up"), std::string::npos) << c.name;
        // The text has to follow the level directly, so the cause must open the message and not
        // merely occur somewhere in the log.
        EXPECT_NE(log.find("| ERROR | " + c.logged), std::string::npos) << c.name << "\n" << log;
        fs::remove_all(*dir);
    }
}

// Follows the template directory through a whole run: it is there while the server runs and gone
// after a clean stop.
TEST(Startup, ServesThenStopsCleanlyOnSigterm) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    std::string log = (*server)->logText();
    for (const char* line : {"| INFO | VakorWebServer starting up", "| INFO | Config loaded successfully from Config/VakorServer.xml",
                             "| INFO | Starting web server on 0.0.0.0:"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The directory gets a new name in each run, so the log is the only place to learn it from. It
    // is read before the stop, while the files still have to be there.
    std::string templates = templateDirFrom(log);
    ASSERT_FALSE(templates.empty());
    EXPECT_NE(templates.find("vakor-templates-"), std::string::npos);
    EXPECT_TRUE(fs::exists(templates + "/login.html"));

    // stop gives a status as wait does. WIFEXITED is false for a process killed by a signal, so
    // this passes only if SIGTERM made serve return 0, not if it ended the process directly.
    int status = (*server)->stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(templates));
    EXPECT_NE((*server)->logText().find("Cleaned up temp directory: " + templates), std::string::npos);
}

// Listening comes after the templates are extracted, and serve returns at once when it fails, past
// the removal at its end. The test holds that behaviour fixed.
TEST(Startup, APortInUseEndsWithServerFailedAndLeavesTheTemplates) {
    auto first = TestServer::start();
    ASSERT_TRUE(first) << first.error().message;
    auto dir = testing::makeDemoInstallation(20, 1);
    ASSERT_TRUE(dir);
    // The first server is still running and holds this port, so the second one cannot bind it.
    auto run = testing::runServerToExit(*dir, {"-port", std::to_string((*first)->port())}, {});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->exitCode, 1);
    std::string log = readFile(*dir + "/Log/VakorWebServer/VakorWebServer.log");
    EXPECT_NE(log.find("| ERROR | Server failed: "), std::string::npos) << log;
    std::string templates = templateDirFrom(log);
    EXPECT_TRUE(!templates.empty() && fs::exists(templates));
    // The program left the directory behind, so the test has to remove it.
    fs::remove_all(templates);
    fs::remove_all(*dir);
}

// Two runs share one installation, and the log may speak of the second alone.
TEST(Startup, EachRunStartsANewLog) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    (*server)->stop();
    // Without its configuration the second run ends early, before it would log "Starting web
    // server" itself. That line could then come only from the first run.
    fs::remove((*server)->dir() + "/Config/VakorServer.xml");
    auto again = testing::runServerToExit((*server)->dir(), {"-port", "0"}, {});
    ASSERT_TRUE(again) << again.error().message;
    std::string log = (*server)->logText();
    // The first and the last place are the same when the line does not occur twice. In a log that
    // was appended to, find would give the first run's line and rfind the second's.
    EXPECT_EQ(log.find("VakorWebServer starting up"), log.rfind("VakorWebServer starting up")) << log;
    EXPECT_EQ(log.find("Starting web server"), std::string::npos) << log;
}

// Three servers, one for each source of the key: a long file, a file that is too short, and the
// environment variable.
TEST(SessionKey, ShortFilesAreReplacedLongOnesUsedWholeAndTheEnvironmentWins) {
    const std::string keyFile = "/Config/session_secret.key";
    // 39 letters and a line break make 40 bytes. The break is part of the key, so a server that
    // trimmed the file would sign with a different one.
    const std::string fortyBytes = std::string(39, 'k') + "\n";
    auto server = TestServer::start({.prepare = [&](const std::string& dir) -> Status {
        writeFile(dir + keyFile, fortyBytes);
        return {};
    }});
    ASSERT_TRUE(server) << server.error().message;
    // A file that is long enough is used as it stands and not written again.
    EXPECT_EQ(readFile((*server)->dir() + keyFile), fortyBytes);
    // A cookie signed with the whole file, line break included, is a session (of the demo's
    // administrator as the login names it).
    auto client = (*server)->client();
    // A real login supplies the account's values. The hand-made session needs them because the
    // server checks a session's account against the database.
    auto signedIn = client.signIn("admin", "admin");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    auto user = signedIn.json()["user"];
    const std::map<std::string, std::string> admin{{"user_id", std::to_string(user["id"].get<long long>())},
                                                   {"user_vf_id", user["vf_id"].get<std::string>()},
                                                   {"user_nickname", user["nickname"].get<std::string>()}};
    // The login left a valid cookie, which would hide whether the one made here is accepted.
    client.clearCookies();
    web::SessionCodec codec(fortyBytes);
    client.setCookie(web::kSessionCookieName, codec.encode(admin, std::chrono::system_clock::now()));
    // The login page tells the two cases apart: it redirects a user who has a session with 302 and
    // shows itself with 200 to one who has none.
    EXPECT_EQ(client.get("/login").status, 302);
    // The same values signed with the 39 letters alone. The 200 shows that this signature is
    // refused, so the line break does count.
    web::SessionCodec trimmed(std::string(39, 'k'));
    client.setCookie(web::kSessionCookieName, trimmed.encode(admin, std::chrono::system_clock::now()));
    EXPECT_EQ(client.get("/login").status, 200);

    // 31 bytes are too short. The server starts all the same and puts a new key of 32 bytes in the
    // file's place.
    auto shortKey = TestServer::start({.prepare = [&](const std::string& dir) -> Status {
        writeFile(dir + keyFile, std::string(31, 's'));
        return {};
    }});
    ASSERT_TRUE(shortKey) << shortKey.error().message;
    std::string replaced = readFile((*shortKey)->dir() + keyFile);
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_NE(replaced, std::string(31, 's'));
    struct stat info {};
    ASSERT_EQ(::stat(((*shortKey)->dir() + keyFile).c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The key file is removed first, so finding none afterwards shows that the server neither
    // needed it nor made one while the variable was set.
    auto fromEnv = TestServer::start({.env = {{"VAKOR_SESSION_SECRET", "from-the-environment"}},
                                      .prepare = [&](const std::string& dir) -> Status {
                                          fs::remove(dir + keyFile);
                                          return {};
                                      }});
    ASSERT_TRUE(fromEnv) << fromEnv.error().message;
    EXPECT_FALSE(fs::exists((*fromEnv)->dir() + keyFile));
}

// The environment alone differs between the cases, and each run starts a new log, so one
// installation serves them all.
TEST(Https, SettingsThatCannotServeStopTheStartWithTheirCause) {
    auto dir = testing::makeDemoInstallation(20, 1);
    ASSERT_TRUE(dir) << dir.error().message;
    struct Case {
        const char* name;
        testing::Headers env;
        std::string logged;
    };
    // Built after the installation because one expected text holds its path. The first and third
    // case fail while the settings are read; the second names both files, so the settings pass and
    // the missing certificate shows only when the server starts to listen.
    const Case cases[] = {
        {"certificateWithoutKey", {{"VAKOR_HTTPS_CERT", "Config/site.pem"}},
         "| ERROR | Config load failed: https: HttpsPrivateKey is not named"},
        {"missingFiles", {{"VAKOR_HTTPS_CERT", "Config/none.pem"}, {"VAKOR_HTTPS_KEY", "Config/none.key"}},
         "| ERROR | Server failed: https certificate " + *dir + "/Config/none.pem: "},
        {"redirectWithoutHttps", {{"VAKOR_HTTP_REDIRECT_PORT", "8080"}},
         "| ERROR | Config load failed: https: HttpRedirectPort is named but no certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = testing::runServerToExit(*dir, {"-port", "0"}, c.env);
        ASSERT_TRUE(run) << run.error().message;
        EXPECT_EQ(run->exitCode, 1);
        std::string log = readFile(*dir + "/Log/VakorWebServer/VakorWebServer.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Only a run that got as far as listening has extracted templates; for the others the log
        // names no directory and there is nothing to remove.
        if (std::string templates = templateDirFrom(log); !templates.empty()) fs::remove_all(templates);
    }
    fs::remove_all(*dir);
}

// Answers that do not depend on a login: the client here never signs in.
TEST(Http, SharedAnswers) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    auto client = (*server)->client();

    // The query only marks a version of the file for the browser's cache; the file is found by its
    // path.
    auto css = client.get("/static/css/style.css?v=34");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.header("Content-Type"), "text/css");
    EXPECT_EQ(css.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(css.header("Referrer-Policy"), "same-origin");
    auto policy = css.header("Content-Security-Policy").value_or("");
    // Each part is searched for by itself, since the script-src entry may go on with the hashes of
    // inline scripts after 'self'.
    for (const char* part : {"object-src 'none'", "base-uri 'none'", "frame-ancestors 'none'", "script-src 'self'"}) {
        EXPECT_NE(policy.find(part), std::string::npos) << part;
    }

    // An empty body means that the answer's body is not compared, which suits files and redirects.
    struct Case {
        std::string method, target;
        int status;
        std::string body;
    };
    // The client does not follow redirects, so their own status is seen. A GET with a trailing
    // slash gets 301, a POST gets 307, which obliges the client to repeat the method and body. A
    // path that climbs out of /static/ ends in 404 both written plainly and as %2e%2e, and a known
    // path with a wrong method is 404 as well, not 405.
    for (const Case& c : {
             Case{"GET", "/static/js/qrcode.min.js", 200, ""},
             Case{"GET", "/static/css", 404, "File not found"},
             Case{"GET", "/static/css/", 404, "File not found"},
             Case{"GET", "/static/../templates/login.html", 404, ""},
             Case{"GET", "/static/%2e%2e/templates/login.html", 404, "File not found"},
             Case{"GET", "/nope", 404, "404 page not found"},
             Case{"DELETE", "/api/search", 404, "404 page not found"},
             Case{"GET", "/login/", 301, ""},
             Case{"POST", "/api/login/", 307, ""},
             Case{"GET", "/favicon.ico", 301, ""},
             Case{"GET", "/static/favicon.svg", 200, ""},
         }) {
        auto answer = client.request(c.method, c.target);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target;
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body, c.body) << c.target;
        }
    }
    EXPECT_EQ(client.get("/login/").header("Location"), "/login");
    EXPECT_EQ(client.get("/favicon.ico").header("Location"), "/static/favicon.svg");
    EXPECT_EQ(client.get("/static/favicon.svg").header("Content-Type"), "image/svg+xml");
}

// Both requests go to the login route and have to be turned down before a login takes place.
TEST(Http, RefusesOversizedBodiesAndForeignOrigins) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    auto client = (*server)->client();
    // 1024 * 1024 + 1 is 1048577 bytes, one more than a mebibyte, so the refusal is tested right
    // at that size.
    auto big = client.request("POST", "/api/login", std::string(1024 * 1024 + 1, 'x'), {{"Content-Type", "application/json"}});
    EXPECT_EQ(big.status, 413);
    // The name and password are the demo's valid ones, so the foreign Origin header is the only
    // reason left for a refusal.
    auto foreign = client.request("POST", "/api/login", R"({"username":"admin","password":"admin"})",
                                  {{"Content-Type", "application/json"}, {"Origin", "http://attacker.example"}});
    EXPECT_EQ(foreign.status, 403);
    // No cookie means that no session was opened, although the password was right.
    EXPECT_FALSE(foreign.header("Set-Cookie"));
}

}  // namespace
}  // namespace vakor
