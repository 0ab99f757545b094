/*
 * Exercises name lookup and the TCP probe without leaving the machine. Lookups go through the
 * system resolver for loopback names, or through lambdas handed to resolveHostWith where timing or
 * order matters. The port tests aim tcpPortOpen at real loopback sockets in three states:
 * listening, bound but silent, and listening with a full queue. Elapsed time is part of what is
 * checked, because a refusal and a timeout both come back as false.
 */
#include "server/net/tcp_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

namespace vakor::net {
namespace {

using namespace std::chrono_literals;

// A TCP socket bound to a free port of a loopback address; listening or not, as the test needs.
class LoopbackSocket {
public:
    // Any step that fails returns early and leaves port_ at 0, so a test asserts port() > 0 before
    // it relies on the socket. The descriptor is still closed by the destructor.
    LoopbackSocket(int family, bool listening, int backlog = 16) {
        fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        // Zeroed storage leaves the port at 0, which asks the kernel to choose a free one. It is
        // large enough for either address family.
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) return;
        if (listening && ::listen(fd_, backlog) != 0) return;
        // Only the kernel knows which port it chose, so the bound address is read back over the
        // one that was passed in.
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~LoopbackSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    // Stays open for the object's lifetime, which keeps the port reserved while a test probes it.
    int fd_ = -1;
    int port_ = 0;
};

TEST(ResolveHost, AddressesResolveToThemselvesAndNamesThroughTheHostsFile) {
    auto v4 = resolveHost("127.0.0.1", kResolveDeadline);
    ASSERT_TRUE(v4) << v4.error().message;
    EXPECT_EQ(*v4, std::vector<std::string>{"127.0.0.1"});

    auto v6 = resolveHost("::1", kResolveDeadline);
    ASSERT_TRUE(v6) << v6.error().message;
    EXPECT_EQ(*v6, std::vector<std::string>{"::1"});

    auto local = resolveHost("localhost", kResolveDeadline);
    ASSERT_TRUE(local) << local.error().message;
    EXPECT_NE(std::find(local->begin(), local->end(), "127.0.0.1"), local->end());
    EXPECT_EQ(std::adjacent_find(local->begin(), local->end()), local->end()) << "each address once";
}

TEST(ResolveHost, NamesThatCannotResolveAreErrors) {
    // Both fail inside the resolver library itself, so no name server is asked.
    for (const char* host : {"", "bad..host"}) {
        auto addresses = resolveHost(host, kResolveDeadline);
        ASSERT_FALSE(addresses) << host;
        // The word comes from the error text, so the failure is known to have been reported by the
        // lookup.
        EXPECT_NE(addresses.error().message.find("lookup"), std::string::npos);
    }
}

TEST(ResolveHost, ALookupPastTheDeadlineIsGivenUp) {
    auto slow = [](const std::string&) -> Result<std::vector<std::string>> {
        // Longer than the 1000 ms upper bound below: a resolveHostWith that waited for the lookup
        // to finish would take at least 1500 ms and fail the test. The detached thread sleeps on
        // after the caller has its error, using its own copy of this lambda.
        std::this_thread::sleep_for(1500ms);
        return std::vector<std::string>{"10.0.0.1"};
    };
    auto started = std::chrono::steady_clock::now();
    auto addresses = resolveHostWith(slow, "SLOW-DNS", 100ms);
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(addresses);
    EXPECT_EQ(addresses.error().message, "lookup SLOW-DNS: no answer within 100 ms");
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 1000ms);
}

TEST(ResolveHost, ALookupWithinTheDeadlineGivesItsAddressesInOrder) {
    auto two = [](const std::string&) -> Result<std::vector<std::string>> {
        // Deliberately not in sorted order, so a result that had been sorted on the way would not
        // match.
        return std::vector<std::string>{"10.0.0.2", "10.0.0.1"};
    };
    auto addresses = resolveHostWith(two, "TWO", 1s);
    ASSERT_TRUE(addresses) << addresses.error().message;
    EXPECT_EQ(*addresses, (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
}

TEST(TcpPortOpen, AListeningPortOpensOverIPv4AndIPv6) {
    LoopbackSocket v4(AF_INET, true);
    ASSERT_GT(v4.port(), 0);
    EXPECT_TRUE(tcpPortOpen("127.0.0.1", v4.port(), kConnectTimeout));

    LoopbackSocket v6(AF_INET6, true);
    ASSERT_GT(v6.port(), 0) << "no IPv6 loopback on this machine";
    EXPECT_TRUE(tcpPortOpen("::1", v6.port(), kConnectTimeout));
    EXPECT_TRUE(tcpPortOpen("[::1]", v6.port(), kConnectTimeout));
}

TEST(TcpPortOpen, ClosedPortsAndUnusableTargetsAreNotOpen) {
    LoopbackSocket bound(AF_INET, false);  // bound but not listening: refused
    ASSERT_GT(bound.port(), 0);
    struct Case {
        std::string address;
        int port;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", bound.port()},
        {"127.0.0.1", 0},
        {"127.0.0.1", 65536},
        {"127.0.0.1", -1},
        {"localhost", bound.port()},  // a name, not an address: never looked up here
        {"", bound.port()},
        {"[127.0.0.1", bound.port()},
    };
    for (const auto& c : cases) {
        auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(tcpPortOpen(c.address, c.port, kConnectTimeout)) << c.address << ":" << c.port;
        // One second is well under the 3 s of kConnectTimeout, so a case that merely ran into the
        // timeout would fail here although it also returns false.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "a refusal is answered at once";
    }
}

TEST(TcpPortOpen, APortThatDropsConnectionsIsGivenUpAtTheLimit) {
    // A listener whose accept queue is full drops further connection requests unanswered, as a
    // firewall that drops packets does.
    LoopbackSocket full(AF_INET, true, 0);
    ASSERT_GT(full.port(), 0);
    bool dropping = false;
    // Nothing accepts, so each connection that opens stays in the queue even after the probe
    // closes its end. How many fit with a backlog of 0 is the kernel's choice, hence up to 8 tries
    // until one is dropped.
    for (int i = 0; i < 8 && !dropping; ++i) {
        auto started = std::chrono::steady_clock::now();
        bool opened = tcpPortOpen("127.0.0.1", full.port(), 300ms);
        // Both halves are needed: a refusal also returns false, but long before the 300 ms are
        // over.
        dropping = !opened && std::chrono::steady_clock::now() - started >= 300ms;
    }
    EXPECT_TRUE(dropping) << "the full queue never dropped a connection request";
}

}  // namespace
}  // namespace vakor::net
