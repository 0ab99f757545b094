// Integration-test helpers: start the real server binary over a fresh demo installation on a
// free loopback port, and speak HTTP/1.1 to it over a plain socket, with a cookie jar.
//
//   vakor::testing::ServerOptions options;
//   options.env.emplace_back("VAKOR_ADMIN_USERS", "admin");
//   auto server = vakor::testing::TestServer::start(options);
//   ASSERT_TRUE(server.ok()) << server.error().message;
//   auto client = (*server)->client();
//   auto answer = client.postJson("/api/login", R"({"username":"admin","password":"admin"})");
//   EXPECT_EQ(answer.status, 200) << answer.error;
//
// The binaries come from the environment that vakor_test sets: VAKOR_SERVER_BIN and
// VAKOR_DEMO_BIN.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/core/result.h"
#include "server/testing/http_client.h"

namespace vakor::testing {

inline constexpr std::chrono::seconds kStartTimeout{30};
inline constexpr std::chrono::seconds kStopTimeout{10};

struct ServerOptions {
    // Added to the server's environment. Every other VAKOR_* variable of the test's own
    // environment is removed, so a server starts from the same state wherever the test runs.
    // Every member has a default, so designated initializers may name any of them alone.
    Headers env{};
    int demoCalls = 200;
    int demoSeed = 1;
    // Runs over the installation directory before the server starts, to change its files.
    std::function<Status(const std::string& dir)> prepare{};
};

// A demo installation made by VAKOR_DEMO_BIN in a new temporary directory. When
// VAKOR_TEST_DEMO_CACHE names a directory (the test registration sets it), each size and seed is
// generated once per program and day, kept there, and copied for every caller.
Result<std::string> makeDemoInstallation(int calls, int seed);

// How a server run that ended by itself went.
struct ExitedRun {
    int exitCode = 0;    // 128 + the signal number when a signal ended it
    std::string output;  // standard output and standard error together
};

// Runs the server over an existing installation with these arguments (argument zero places it
// in `dir`) until it ends by itself: for command lines and start-ups that must fail. A run
// still going after kStartTimeout is killed and reported as an error.
Result<ExitedRun> runServerToExit(const std::string& dir, const std::vector<std::string>& args, const Headers& env);

// A running server over its own demo installation. Stopping (SIGTERM, then SIGKILL after
// kStopTimeout) and removing the directory happen in the destructor.
class TestServer {
public:
    static Result<std::unique_ptr<TestServer>> start(const ServerOptions& options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    // The installation directory: the server's exeDir.
    const std::string& dir() const { return dir_; }
    HttpClient client() const { return HttpClient("127.0.0.1", port_); }
    // The server's log file as written so far.
    std::string logText() const;
    // Stops the server now; gives its exit status as waitpid reports it.
    int stop();
    // Stops the server and starts it again over the same installation with the same
    // environment, on the same port when it is still free: for what must survive a restart.
    Status restart();

private:
    TestServer(std::string dir, pid_t pid, int port, Headers env)
        : dir_(std::move(dir)), pid_(pid), port_(port), env_(std::move(env)) {}

    std::string dir_;
    pid_t pid_;
    int port_;
    Headers env_;
    std::optional<int> exitStatus_;
};

// A TCP port on 127.0.0.1 that was free a moment ago, below the ephemeral range.
Result<int> freeLoopbackPort();

}  // namespace vakor::testing
