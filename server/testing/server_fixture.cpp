/*
 * Builds a throwaway installation directory, runs the server binary over it as a child process,
 * and cleans both up again. A start flows from the demo generator (or a copy of a kept
 * installation) through a port pick and a spawn to a polling wait until the port accepts a
 * connection. The resulting object then owns the directory and the child, and its recorded exit
 * status tells whether the child has already been reaped. Failures travel as Result or Status
 * values carrying the child's output where it helps.
 */
#include "server/testing/server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "server/core/strings.h"
#include "server/testing/file_text.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace vakor::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kPollInterval{50};
// A start can lose its port to another process between choosing and binding it.
constexpr int kStartAttempts = 3;
constexpr int kLowestTestPort = 20000;
constexpr int kDefaultEphemeralLow = 32768;
constexpr int kPortPicks = 100;
constexpr const char* kServerName = "VakorWebServer";
constexpr const char* kLogPath = "Log/VakorWebServer/VakorWebServer.log";
// Names a directory where generated demo installations are kept and copied from.
constexpr const char* kDemoCacheVariable = "VAKOR_TEST_DEMO_CACHE";
// Written last into a kept installation: one without it was not finished.
constexpr const char* kDemoDoneMark = ".complete";

// Reads errno, so call it before anything else can overwrite the failed call's value.
std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

Result<std::string> binaryFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return Error{std::string(name) + " is not set"};
    return std::string(value);
}

// mkdtemp needs the six trailing X characters and replaces them in place, so after the call the
// pattern itself is the path of the new directory. The caller has to remove it.
Result<std::string> makeTempDir(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return Error{systemError("mkdtemp")};
    return pattern;
}

// The test's environment without its VAKOR_* variables, plus the given ones.
std::vector<std::string> childEnvironment(const Headers& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // An entry has the form NAME=value, so testing the start of the entry tests the variable's
        // name.
        if (!startsWith(*entry, "VAKOR_")) env.emplace_back(*entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The result points into the given strings: they must outlive it and stay unmodified while it is
// used. The closing null pointer is how exec finds the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts `path` with the given argument vector (argv[0] included) and environment, its output
// going to `outputFile`.
Result<pid_t> spawn(const std::string& path, std::vector<std::string> argv, std::vector<std::string> env,
                    const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending lets several runs share one file: a retry or a restart adds to server.out and
    // keeps what the earlier run wrote.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Must follow the open above, because it copies the descriptor that the open has just put on
    // standard output. Both streams then share one file offset and keep their order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(env);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the message is made from rc and not from errno.
    if (rc != 0) return Error{"spawn " + path + ": " + std::strerror(rc)};
    return pid;
}

// Takes the raw status from waitpid, not an exit code. On Linux an exit with code 1 arrives as 256
// and becomes "exit code 1", while a kill by SIGKILL becomes "signal 9".
std::string describeExit(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Probes with a real connection that is closed at once without sending anything, so the server
// sees one empty connection per successful probe.
bool acceptsConnections(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Waits until the server listens, or tells why it never will.
Status awaitListening(pid_t pid, int port, const std::string& dir) {
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The exit check comes before the probe: if another process holds the port, a connection
        // would succeed even though this server has already ended. WNOHANG returns 0 while the
        // child runs. On both error paths the child has been reaped, so the caller may try again
        // and must not signal this pid.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return Error{"server ended at start-up with " + describeExit(status) + "; output:\n" +
                         readFile(dir + "/server.out") + "\nlog:\n" + readFile(dir + "/" + kLogPath)};
        }
        if (acceptsConnections(port)) return {};
        std::this_thread::sleep_for(kPollInterval);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return Error{"server did not listen on port " + std::to_string(port) + " within " +
                 std::to_string(kStartTimeout.count()) + " s"};
}

// Runs the demo generator into `dir`, which exists and is empty.
Status generateDemo(const std::string& demo, const std::string& dir, int calls, int seed) {
    std::vector<std::string> argv{demo, "--out", dir, "--calls", std::to_string(calls), "--seed", std::to_string(seed)};
    // Placed beside the directory, not in it, so that the generator finds the directory empty and
    // the text does not become part of the installation.
    std::string output = dir + ".demo.out";
    auto pid = spawn(demo, argv, childEnvironment({}), output);
    if (!pid) return pid.error();
    int status = 0;
    ::waitpid(*pid, &status, 0);
    std::string text = readFile(output);
    std::error_code ignored;
    fs::remove(output, ignored);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Error{"demo generator ended with " + describeExit(status) + ": " + text};
    }
    return {};
}

// What makes one generated installation differ from another: the generator program itself, and
// the day it takes for today.
std::string demoStamp(const std::string& demo) {
    // An empty result means that stat failed, with errno still set for the caller's message.
    // Otherwise the local day is followed by the program's modification time and size: 4096 bytes
    // changed at second 1700000000 plus 5 ns give the ending "-1700000000.5-4096".
    struct stat info {};
    if (::stat(demo.c_str(), &info) != 0) return "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    return std::string(day) + "-" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
           "-" + std::to_string(info.st_size);
}

// The kept installation for these calls and seed, made now if it is not there yet. Several test
// processes may ask at once: each builds in a directory of its own and renames it into place,
// and the first rename wins. Installations of another program or day are removed.
Result<fs::path> keptDemo(const std::string& demo, const fs::path& cache, int calls, int seed) {
    std::string stamp = demoStamp(demo);
    if (stamp.empty()) return Error{systemError(("stat " + demo).c_str())};
    // For 200 calls and seed 1 the directory name is "demo-200-1-" followed by the stamp, so each
    // size and seed has its own place.
    std::string prefix = "demo-" + std::to_string(calls) + "-" + std::to_string(seed) + "-";
    fs::path kept = cache / (prefix + stamp);
    std::error_code ec;
    if (fs::exists(kept / kDemoDoneMark, ec)) return kept;
    fs::create_directories(cache, ec);
    if (ec) return Error{"create " + cache.string() + ": " + ec.message()};
    // Built beside its place, so that the rename stays within one file system.
    std::string building = (cache / ".building-XXXXXX").string();
    if (::mkdtemp(building.data()) == nullptr) return Error{systemError("mkdtemp")};
    Status made = generateDemo(demo, building, calls, seed);
    // Written before the rename, so the installation appears under its final name with the mark
    // already in it.
    if (made) std::ofstream(fs::path(building) / kDemoDoneMark) << stamp << "\n";
    // rename cannot replace a directory that has files in it, so a process that comes second fails
    // here and only drops its own build. That is not an error yet: the check for the mark at the
    // end decides.
    if (!made || ::rename(building.c_str(), kept.c_str()) != 0) fs::remove_all(building, ec);
    if (!made) return made.error();
    for (const auto& entry : fs::directory_iterator(cache, ec)) {
        std::string name = entry.path().filename().string();
        // Compares only the stamp at the end, so installations of other sizes and seeds made by
        // the same program on the same day stay.
        if (startsWith(name, "demo-") && !endsWith(name, stamp)) fs::remove_all(entry.path(), ec);
    }
    if (!fs::exists(kept / kDemoDoneMark, ec)) return Error{"no kept installation at " + kept.string()};
    return kept;
}

}  // namespace

// On success the caller owns the directory and must remove it; the failures after its creation
// remove it here.
Result<std::string> makeDemoInstallation(int calls, int seed) {
    auto demo = binaryFromEnv("VAKOR_DEMO_BIN");
    if (!demo) return demo.error();
    auto dir = makeTempDir("vakor-test-");
    if (!dir) return dir.error();
    std::error_code ignored;
    const char* cache = std::getenv(kDemoCacheVariable);
    if (cache == nullptr || cache[0] == '\0') {
        Status made = generateDemo(*demo, *dir, calls, seed);
        if (!made) fs::remove_all(*dir, ignored);
        if (!made) return made.error();
        return dir;
    }
    auto kept = keptDemo(*demo, cache, calls, seed);
    std::error_code ec;
    // The target already exists, so the contents of the kept installation land directly in it.
    // Symbolic links are copied as links, not followed.
    if (kept) fs::copy(*kept, *dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!kept || ec) {
        fs::remove_all(*dir, ignored);
        if (!kept) return wrap("kept demo installation", kept.error());
        return Error{"copy " + kept->string() + ": " + ec.message()};
    }
    // The mark belongs to the cache; without it the copy matches a directly generated
    // installation.
    fs::remove(fs::path(*dir) / kDemoDoneMark, ignored);
    return dir;
}

Result<int> freeLoopbackPort() {
    // Ports below the kernel's ephemeral range: outgoing connections never take them, so the
    // many client connections of a parallel test (the load test) cannot take a test server's
    // port between choosing and binding it.
    int ephemeralLow = kDefaultEphemeralLow;
    // The file holds the low and high ends of the range, and only the first is read. If it cannot
    // be opened, the default stays; if its text is not a number, the value becomes 0 and the next
    // check reports an error.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    // Also protects the distribution below, whose lower bound must not exceed its upper one. With
    // the default of 32768 the picks run from 20000 to 32767.
    if (ephemeralLow <= kLowestTestPort + 1) return Error{"no port range below the ephemeral ports"};
    // Seeded separately in each thread, so test processes running side by side are unlikely to try
    // the same ports in the same order.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(kLowestTestPort, ephemeralLow - 1);
    for (int attempt = 0; attempt < kPortPicks; ++attempt) {
        int port = pick(random);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Error{systemError("socket")};
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        // Binding without listening is enough to learn whether the port is free. The close
        // releases it again, so nothing reserves it for the caller.
        bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bound) return port;
    }
    return Error{"no free loopback port after " + std::to_string(kPortPicks) + " picks"};
}

Result<ExitedRun> runServerToExit(const std::string& dir, const std::vector<std::string>& args, const Headers& env) {
    auto server = binaryFromEnv("VAKOR_SERVER_BIN");
    if (!server) return server.error();
    std::vector<std::string> argv{dir + "/" + kServerName};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output = dir + ".run.out";
    std::error_code ignored;
    // spawn appends to an existing file, so text left by an earlier run over this directory would
    // show up in this run's output.
    fs::remove(output, ignored);
    auto pid = spawn(*server, argv, childEnvironment(env), output);
    if (!pid) return pid.error();

    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    int status = 0;
    while (::waitpid(*pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(*pid, SIGKILL);
            ::waitpid(*pid, &status, 0);
            fs::remove(output, ignored);
            return Error{"server still running after " + std::to_string(kStartTimeout.count()) + " s"};
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    ExitedRun run;
    // Without WUNTRACED, waitpid reports only ended children, so one that did not exit was ended
    // by a signal: SIGKILL, number 9, gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = readFile(output);
    fs::remove(output, ignored);
    return run;
}

Result<std::unique_ptr<TestServer>> TestServer::start(const ServerOptions& options) {
    auto server = binaryFromEnv("VAKOR_SERVER_BIN");
    if (!server) return server.error();
    auto dir = makeDemoInstallation(options.demoCalls, options.demoSeed);
    if (!dir) return wrap("demo installation", dir.error());
    std::error_code ignored;
    // An empty function counts as false and is skipped. The hook runs once, before the first
    // attempt, and its changes stay in place for the retries.
    if (options.prepare) {
        auto prepared = options.prepare(*dir);
        if (!prepared) {
            fs::remove_all(*dir, ignored);
            return wrap("prepare installation", prepared.error());
        }
    }

    Error last{"no attempt made"};
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        auto port = freeLoopbackPort();
        if (!port) return port.error();
        // Argument zero places the program in the installation, which makes it the exeDir.
        std::vector<std::string> argv{*dir + "/" + kServerName, "-port", std::to_string(*port)};
        auto pid = spawn(*server, argv, childEnvironment(options.env), *dir + "/server.out");
        if (!pid) {
            // A failed spawn has nothing to do with the chosen port, so another port would not
            // help; leaving the loop still removes the directory.
            last = pid.error();
            break;
        }
        auto listening = awaitListening(*pid, *port, *dir);
        // The constructor is private, which rules out std::make_unique. From here on the object is
        // responsible for the directory and the process.
        if (listening) return std::unique_ptr<TestServer>(new TestServer(*dir, *pid, *port, options.env));
        last = listening.error();
    }
    fs::remove_all(*dir, ignored);
    return last;
}

int TestServer::stop() {
    // Once the child is reaped its pid may belong to another process, so a second call returns the
    // stored status and sends no signal. This is what lets the destructor follow an explicit stop.
    if (exitStatus_) return *exitStatus_;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    exitStatus_ = status;
    return status;
}

// The binary is looked up before the stop, so a missing variable leaves the running server
// untouched. If a later step fails, the server stays stopped while the directory remains until the
// destructor runs.
Status TestServer::restart() {
    auto server = binaryFromEnv("VAKOR_SERVER_BIN");
    if (!server) return server.error();
    stop();
    Error last{"no attempt made"};
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // Only the first attempt reuses the old port. After a retry port() changes, and clients
        // made earlier still hold the old number, so take a new one from client().
        int port = port_;
        if (attempt > 0) {
            auto other = freeLoopbackPort();
            if (!other) return other.error();
            port = *other;
        }
        std::vector<std::string> argv{dir_ + "/" + kServerName, "-port", std::to_string(port)};
        auto pid = spawn(*server, argv, childEnvironment(env_), dir_ + "/server.out");
        if (!pid) return pid.error();
        auto listening = awaitListening(*pid, port, dir_);
        if (listening) {
            // The members change only once the new server listens. Until then the stored exit
            // status keeps stop() from signalling the old pid; clearing it makes stop() act on the
            // new one.
            pid_ = *pid;
            port_ = port;
            exitStatus_.reset();
            return {};
        }
        last = listening.error();
    }
    return last;
}

TestServer::~TestServer() {
    // Must come before the removal, since a running server could still write into the directory.
    stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string TestServer::logText() const { return readFile(dir_ + "/" + kLogPath); }

}  // namespace vakor::testing
