// The log's promise seen from outside: a server killed outright, as a crash would end it, keeps
// in its log the line of every request it answered, since each line is on disk before its
// request is answered.
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/server_fixture.h"

namespace vakor::testing {
namespace {

constexpr int kClients = 6;
constexpr int kAnswersBeforeKill = 150;
constexpr std::chrono::seconds kAnswerTimeout{60};

// The server's process: the one started as the installation's own program.
pid_t serverProcess(const std::string& dir) {
    const std::string program = dir + "/VakorWebServer";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string argv0;
        if (std::getline(cmdline, argv0, '\0') && argv0 == program) return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

TEST(LogDurability, AKilledServerKeepsTheLineOfEveryAnsweredRequest) {
    auto server = TestServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    const pid_t pid = serverProcess((*server)->dir());
    ASSERT_GT(pid, 0);

    // Wrong logins under names of their own: each is logged (LOGIN_FAILED) before its 401 is sent,
    // and no name is tried often enough to be throttled.
    std::atomic<int> answered{0};
    std::vector<std::vector<std::string>> answeredNames(kClients);
    std::vector<int> otherAnswers(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            HttpClient client = (*server)->client();
            for (int i = 0;; ++i) {
                std::string name = "ghost-" + std::to_string(c) + "-" + std::to_string(i);
                auto answer = client.postJson("/api/login", R"({"username":")" + name + R"(","password":"x"})");
                if (answer.status == 0) return;  // the server is gone
                if (answer.status != 401) {
                    ++otherAnswers[c];
                    continue;
                }
                answeredNames[c].push_back(name);
                ++answered;
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (answered < kAnswersBeforeKill && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Killed outright while the clients are still sending, as a crash would end it: some
    // requests are cut off mid-way, and none of the server's code runs after.
    ::kill(pid, SIGKILL);
    for (auto& client : clients) client.join();
    ASSERT_GE(answered.load(), kAnswersBeforeKill);

    std::string log = (*server)->logText();
    int missing = 0;
    for (int c = 0; c < kClients; ++c) {
        EXPECT_EQ(otherAnswers[c], 0) << "client " << c;
        for (const std::string& name : answeredNames[c]) {
            if (log.find("| LOGIN_FAILED | User: " + name + " | IP: 127.0.0.1\n") == std::string::npos) {
                ADD_FAILURE() << "answered but not in the log: " << name;
                if (++missing > 5) return;
            }
        }
    }
}

}  // namespace
}  // namespace vakor::testing
