/*
 * Resolves hosts and tries TCP connections with Winsock. Both public calls start Winsock first,
 * because the resolver and socket calls fail without it. connectsBefore then makes the socket
 * non-blocking, starts the connect and lets connectFinished wait out the time left. Owner structs
 * release the address list and the socket on each return, including the successful one.
 */
#include "server/platform/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

namespace vakor::platform {
namespace {

// Winsock is started once for the process and left running until it ends.
void startWinsock() {
    static std::once_flag started;
    // Threads that arrive during the first start wait here until it is done, so none goes on to a
    // socket call too early.
    std::call_once(started, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// getaddrinfo's list, freed on every path.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) ::freeaddrinfo(head);
    }
};

// A socket, closed on every path.
struct Socket {
    // SOCKET is an unsigned type, so "no socket" is tested against INVALID_SOCKET and not as a
    // negative number.
    SOCKET handle = INVALID_SOCKET;
    ~Socket() {
        if (handle != INVALID_SOCKET) ::closesocket(handle);
    }
};

// Waits for a non-blocking connect to finish, until `deadline`.
bool connectFinished(SOCKET handle, std::chrono::steady_clock::time_point deadline) {
    // Rounded up to whole milliseconds: 0.3 ms left becomes a wait of 1, while a deadline already
    // reached gives 0 or less and returns false without polling.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    WSAPOLLFD wait{handle, POLLOUT, 0};
    int ready = ::WSAPoll(&wait, 1, static_cast<int>(left.count()));
    if (ready <= 0) return false;
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return false;
    // Both signs have to agree: no pending socket error, and no error or hang-up flag from the
    // poll.
    return error == 0 && (wait.revents & (POLLERR | POLLHUP)) == 0;
}

}  // namespace

Result<std::vector<std::string>> lookupHost(const std::string& host) {
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    AddressList list;
    int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list.head);
    if (status != 0) return Error{"lookup " + host + ": error " + std::to_string(status)};
    std::vector<std::string> addresses;
    for (const addrinfo* entry = list.head; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) != 0) {
            continue;
        }
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
    }
    if (addresses.empty()) return Error{"lookup " + host + ": no address"};
    return addresses;
}

bool connectsBefore(const std::string& address, int port, std::chrono::steady_clock::time_point deadline) {
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;  // an address, never a name to look up
    AddressList target;
    std::string service = std::to_string(port);
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &target.head) != 0) return false;

    Socket socket;
    // The handle is not inherited by child processes, which could otherwise keep the connection
    // open after it is closed here.
    socket.handle = ::WSASocketW(target.head->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket.handle == INVALID_SOCKET) return false;
    u_long nonBlocking = 1;
    // Has to come before connect, which would otherwise block for as long as the system's own
    // timeout, whatever the deadline.
    if (::ioctlsocket(socket.handle, FIONBIO, &nonBlocking) != 0) return false;
    if (::connect(socket.handle, target.head->ai_addr, static_cast<int>(target.head->ai_addrlen)) == 0) return true;
    // Winsock reports a connect still under way as WSAEWOULDBLOCK, where POSIX uses EINPROGRESS.
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
    return connectFinished(socket.handle, deadline);
}

}  // namespace vakor::platform
