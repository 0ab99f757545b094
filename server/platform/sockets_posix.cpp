/*
 * Resolves hosts and tries TCP connections with the POSIX socket calls. connectsBefore starts a
 * non-blocking connect and leaves the waiting to connectFinished, which polls until the deadline.
 * Small owner structs free the address list and close the socket on return, so a successful
 * connection is closed too.
 */
#include "server/platform/sockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vakor::platform {
namespace {

// getaddrinfo's list, freed on every path.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) ::freeaddrinfo(head);
    }
};

// A socket, closed on every path.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Waits for a non-blocking connect to finish, until `deadline`.
bool connectFinished(int fd, std::chrono::steady_clock::time_point deadline) {
    // Comes round again only when a signal interrupts poll; the time left is worked out anew, so
    // interruptions do not extend the deadline.
    for (;;) {
        // Rounded up, so the wait never gives up before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLOUT, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // A socket also becomes writable when its connect has failed, so the outcome has to be
        // read from SO_ERROR, where 0 means connected.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
        return error == 0;
    }
}

}  // namespace

Result<std::vector<std::string>> lookupHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    AddressList list;
    int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list.head);
    if (status != 0) return Error{"lookup " + host + ": " + ::gai_strerror(status)};
    std::vector<std::string> addresses;
    for (const addrinfo* entry = list.head; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
            // An address that cannot be written as text is skipped; the lookup fails only if none
            // is left.
            continue;
        }
        // A linear search instead of a set keeps the resolver's order while dropping repeats.
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
    }
    if (addresses.empty()) return Error{"lookup " + host + ": no address"};
    return addresses;
}

bool connectsBefore(const std::string& address, int port, std::chrono::steady_clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;  // an address, never a name to look up
    AddressList target;
    std::string service = std::to_string(port);
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &target.head) != 0) return false;

    Socket socket;
    // SOCK_NONBLOCK makes connect return at once, as otherwise it could block past the deadline;
    // SOCK_CLOEXEC keeps the descriptor from programs started by exec.
    socket.fd = ::socket(target.head->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket.fd < 0) return false;
    if (::connect(socket.fd, target.head->ai_addr, target.head->ai_addrlen) == 0) return true;
    // EINPROGRESS means the attempt is still under way; another error is final, so there is
    // nothing to wait for.
    if (errno != EINPROGRESS) return false;
    return connectFinished(socket.fd, deadline);
}

}  // namespace vakor::platform
