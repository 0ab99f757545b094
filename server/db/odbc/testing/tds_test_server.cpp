/*
 * Runs the Python TDS server as a child process for the length of a test. start() writes the
 * script into a new temporary directory, spawns the server and waits until its output says it is
 * listening; only then does a TdsTestServer exist, owning both the process and the directory.
 * Parent and child share files and signals: requests() reads the log the child writes, and
 * dropLinks() signals it. The destructor ends the process and removes the directory.
 */
#include "server/db/odbc/testing/tds_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/testing/file_text.h"
#include "server/testing/server_fixture.h"

extern char** environ;

namespace vakor::db::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kStartTimeout{30};
constexpr std::chrono::milliseconds kPollInterval{20};
// Long enough for the server's main thread to run its signal handler and close the links.
constexpr std::chrono::milliseconds kDropSettle{300};
// A free port can be taken by another process before the server binds it, so each attempt picks a
// new one.
constexpr int kStartAttempts = 3;

using vakor::testing::readFile;

// The certificates take a moment to make; every server of a test process shares one set.
std::string certificateDir() {
    // A static local is set up once, even when threads race for it. mkdtemp writes the final name
    // into the pattern itself, which is why the pattern is returned. The directory is not tied to
    // one server, so no destructor removes it.
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "vakor-tds-tls-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::string();
        return pattern;
    }();
    return dir;
}

Result<std::string> serverScript() {
    const char* source = std::getenv("VAKOR_SOURCE_DIR");
    if (source == nullptr || *source == '\0') return Error{"VAKOR_SOURCE_DIR is not set"};
    return std::string(source) + "/server/db/odbc/testing/tds_test_server.py";
}

}  // namespace

// The caller's script wins over the TLS default, which is filled in only when the key is absent.
// The directory and script serve all attempts; port, process and output are new for each.
Result<std::unique_ptr<TdsTestServer>> TdsTestServer::start(nlohmann::json script) {
    auto program = serverScript();
    if (!program) return program.error();
    if (!script.contains("encryption")) script["encryption"] = "tls";
    std::string pattern = (fs::temp_directory_path() / "vakor-tds-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Error{std::string("mkdtemp: ") + std::strerror(errno)};
    std::string dir = pattern;
    std::ofstream(dir + "/script.json") << script.dump();

    Error last{"no attempt made"};
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        auto port = vakor::testing::freeLoopbackPort();
        if (!port) return port.error();
        std::vector<std::string> args{"python3", *program, "--port", std::to_string(*port), "--script", dir + "/script.json",
                                      "--log", dir + "/requests.jsonl", "--tls-dir", certificateDir()};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must neither change nor go away before the
        // spawn.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string output = dir + "/server.out";
        // O_TRUNC clears what an earlier attempt printed, so the wait below judges only this
        // process. The order matters too: stderr is copied from stdout after stdout is opened on
        // the file, so Python's error texts land there as well.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        int rc = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns its error number instead of setting errno. Failing to launch
        // python3 at all would not improve with another port, so there is no retry.
        if (rc != 0) return Error{std::string("spawn python3: ") + std::strerror(rc)};

        auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        bool listening = false, ended = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFile(output).find("listening") != std::string::npos) {
                listening = true;
                break;
            }
            int status = 0;
            // WNOHANG only looks, without waiting. A match means the child has ended and has been
            // reaped; its pid may then be reused, so the kill below must be skipped.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        if (listening) return std::unique_ptr<TdsTestServer>(new TdsTestServer(dir, pid, *port));
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The server's output goes into the error, since its directory is deleted before the
        // caller sees the failure.
        last = Error{"TDS test server did not start: " + readFile(output)};
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return last;
}

// The child is killed and reaped first, so it can no longer write into the directory while that is
// being removed.
TdsTestServer::~TdsTestServer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

ConnectionSettings TdsTestServer::settings() const {
    ConnectionSettings settings;
    // SQL Server data sources separate host and port with a comma, not a colon.
    settings.dataSource = "127.0.0.1," + std::to_string(port_);
    settings.catalog = "Vakor";
    settings.userId = "app";
    settings.password = "secret";
    return settings;
}

std::string TdsTestServer::caFile() const { return certificateDir() + "/ca.pem"; }

std::string TdsTestServer::otherCaFile() const { return certificateDir() + "/other-ca.pem"; }

std::vector<nlohmann::json> TdsTestServer::requests(const std::string& kind) const {
    std::vector<nlohmann::json> found;
    std::istringstream lines(readFile(dir_ + "/requests.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
        // With exceptions turned off, a bad line yields a discarded value. Such a line, for
        // example one read while only half written, is skipped and the rest still count.
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_discarded()) continue;
        if (kind.empty() || entry.value("kind", "") == kind) found.push_back(std::move(entry));
    }
    return found;
}

// kill() returns without waiting for the handler, hence the pause: a statement sent at once could
// still find its link open.
void TdsTestServer::dropLinks() {
    ::kill(pid_, SIGUSR1);
    std::this_thread::sleep_for(kDropSettle);
}

}  // namespace vakor::db::testing
