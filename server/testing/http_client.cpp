/*
 * A small blocking HTTP/1.x client for tests, which opens a new connection for every exchange. A
 * request is put together as text, sent by connectAndSend, and the answer is collected by a Reader
 * in one growing buffer that the parsing code addresses by offset. The head is read up to its
 * blank line first, since it decides how the body is delimited. Problems come back as text in the
 * result rather than as exceptions. Cookies are kept between calls of request, while the raw
 * variants send exactly the bytes they are given.
 */
#include "server/testing/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "server/core/strings.h"

namespace vakor::testing {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Owns a socket descriptor.
class Socket {
public:
    // Takes over the descriptor, and accepts the -1 of a failed ::socket call, which
    // connectAndSend then reports.
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Reads errno, so it must be called straight after the failing call, before another one can
// overwrite it.
std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Reads everything the peer sends until it closes the connection or a complete answer is in.
class Reader {
public:
    // Only borrows the descriptor; the Socket has to live as long as the reader.
    explicit Reader(int fd) : fd_(fd) {}
    // Makes sure at least `size` bytes are buffered; false at the end of the stream.
    bool fill(std::size_t size) {
        while (buffer_.size() < size) {
            if (!readMore()) return false;
        }
        return true;
    }
    // The offset just past the next "\r\n" at or after `from`, reading as needed; npos at the end.
    std::size_t lineEnd(std::size_t from) {
        while (true) {
            // Searches again from the same offset after each read, so a line end split over two
            // reads is found: "AB\r" followed by "\n" gives 4.
            auto at = buffer_.find("\r\n", from);
            if (at != std::string::npos) return at + 2;
            if (!readMore()) return std::string::npos;
        }
    }
    void readToEnd() {
        while (readMore()) {
        }
    }
    // Later reads append to this string and may move it, so offsets stay valid across reads but
    // views into it do not.
    const std::string& buffer() const { return buffer_; }
    const std::string& failure() const { return failure_; }

private:
    bool readMore() {
        char chunk[kReadChunk];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        // A result of 0 is an orderly close and leaves failure_ empty; only a negative one, which
        // includes a timeout, is recorded.
        if (got < 0) failure_ = systemError("recv");
        return false;
    }

    int fd_;
    std::string buffer_;
    std::string failure_;
};

HttpResponse failed(std::string why) {
    HttpResponse response;
    response.error = std::move(why);
    return response;
}

// Parses the status line and headers that end at `headerEnd` (just past the blank line).
bool parseHead(std::string_view head, HttpResponse& response) {
    // Splitting at '\n' leaves a '\r' on each line, which the trim calls below remove.
    auto lines = split(head, '\n');
    if (lines.empty()) return false;
    std::string_view statusLine = trim(lines[0]);
    auto space = statusLine.find(' ');
    if (!startsWith(statusLine, "HTTP/1.") || space == std::string_view::npos) return false;
    // In "HTTP/1.1 404 Not Found" the space is at 8, so the three characters from 9 on give 404.
    // Text that is no number gives 0, which the final return turns into a failure.
    response.status = std::atoi(std::string(statusLine.substr(space + 1, 3)).c_str());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = trim(lines[i]);
        if (line.empty()) continue;
        // Only the first colon separates, so a value such as "localhost:8080" stays whole.
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                      std::string(trim(line.substr(colon + 1))));
    }
    return response.status > 0;
}

// Reads a chunked body starting at `at`; false when the stream ends early or is malformed.
bool readChunked(Reader& reader, std::size_t at, std::string& body) {
    while (true) {
        std::size_t sizeEnd = reader.lineEnd(at);
        if (sizeEnd == std::string::npos) return false;
        // With "4\r\nWiki\r\n" at offset 0, sizeEnd is 3 and the size text is "4". The data then
        // starts at 3, fill asks for 3 + 4 + 2 = 9 bytes, and the next size line is looked for at
        // 9.
        std::string sizeText(reader.buffer().substr(at, sizeEnd - 2 - at));
        char* end = nullptr;
        unsigned long size = std::strtoul(sizeText.c_str(), &end, 16);
        // No hexadecimal digit was found. Anything after the digits, such as a chunk extension, is
        // ignored.
        if (end == sizeText.c_str()) return false;
        at = sizeEnd;
        if (size == 0) return true;  // trailers, if any, are not needed
        // The extra 2 covers the line end that follows the data of each chunk.
        if (!reader.fill(at + size + 2)) return false;
        body.append(reader.buffer(), at, size);
        at += size + 2;
    }
}

// Connects the socket to host:port (from `source` when one is named) and sends the bytes. Gives
// the reason when no connection was made. A failed send is only noted in `sendFailure`: the
// server may answer and close before the whole request is sent, and that answer is still read.
std::optional<std::string> connectAndSend(const Socket& socket, const std::string& host, int port,
                                          const std::string& source, const std::string& bytes,
                                          std::string& sendFailure) {
    if (socket.fd() < 0) return systemError("socket");
    // The limit applies to each single send or receive, not to the exchange as a whole.
    timeval timeout{};
    timeout.tv_sec = kIoTimeout.count();
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    if (!source.empty()) {
        // The port stays 0, which lets the system choose a free one.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1) return "bad IPv4 address " + source;
        if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return systemError("bind");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return "bad IPv4 address " + host;
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return systemError("connect");
    }
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. send may accept only part of the bytes, hence the loop.
        ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            sendFailure = systemError("send");
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace

// Gives the first match, ignoring case; headerValues serves headers that may be repeated, such as
// Set-Cookie.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpResponse::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) values.push_back(value);
    }
    return values;
}

nlohmann::json HttpResponse::json() const {
    // Text that is not JSON gives a discarded value instead of an exception, which is_discarded()
    // reveals.
    return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
}

HttpResponse HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                                 const Headers& headers) {
    std::string bytes = method + " " + target + " HTTP/1.1\r\n";
    bytes += "Host: " + host_ + ":" + std::to_string(port_) + "\r\n";
    // Asks the server to close after answering, which also marks the end of a body that has no
    // stated length.
    bytes += "Connection: close\r\n";
    if (!cookies_.empty()) {
        std::string jar;
        for (const auto& [name, value] : cookies_) jar += (jar.empty() ? "" : "; ") + name + "=" + value;
        bytes += "Cookie: " + jar + "\r\n";
    }
    // An empty POST still announces a length of 0, while a GET or HEAD without a body sends no
    // such header.
    if (!body.empty() || (method != "GET" && method != "HEAD")) {
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    // These are added to the ones above and replace none of them, so passing Host would send it
    // twice.
    for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
    bytes += "\r\n" + body;

    // An answer to HEAD may state a length without sending a body, and waiting for those bytes
    // would fail.
    HttpResponse response = exchange(bytes, method != "HEAD");
    rememberCookies(response);
    return response;
}

// Recognises HEAD from the raw text for the same reason. Stored cookies are neither sent nor
// updated.
HttpResponse HttpClient::sendRaw(const std::string& bytes) { return exchange(bytes, !startsWith(bytes, "HEAD ")); }

std::optional<std::string> HttpClient::cookie(const std::string& name) const {
    auto it = cookies_.find(name);
    if (it == cookies_.end()) return std::nullopt;
    return it->second;
}

void HttpClient::rememberCookies(const HttpResponse& response) {
    for (const std::string& line : response.headerValues("Set-Cookie")) {
        auto parts = split(line, ';');
        auto equals = parts[0].find('=');
        if (equals == std::string::npos) continue;
        std::string name(trim(std::string_view(parts[0]).substr(0, equals)));
        std::string value(trim(std::string_view(parts[0]).substr(equals + 1)));
        bool expired = false;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::string_view attribute = trim(parts[i]);
            if (startsWith(asciiLower(attribute), "max-age=")) {
                // The 8 is the length of "max-age=". "Max-Age=0" gives 0 and so removes the
                // cookie, which is how a server ends one; "Max-Age=60" keeps it.
                expired = std::atol(std::string(attribute.substr(8)).c_str()) <= 0;
            }
        }
        if (expired) {
            cookies_.erase(name);
        } else {
            cookies_[name] = value;
        }
    }
}

RawExchange HttpClient::sendRawUntilClosed(const std::string& bytes) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    std::string sendFailure;
    if (auto refused = connectAndSend(socket, host_, port_, sourceAddress_, bytes, sendFailure)) return {"", *refused};
    Reader reader(socket.fd());
    reader.readToEnd();
    // A failed receive takes precedence over a failed send, and whatever had arrived is returned
    // with either.
    return {reader.buffer(), reader.failure().empty() ? sendFailure : reader.failure()};
}

HttpResponse HttpClient::exchange(const std::string& bytes, bool expectBody) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    std::string sendFailure;
    if (auto refused = connectAndSend(socket, host_, port_, sourceAddress_, bytes, sendFailure)) return failed(*refused);

    Reader reader(socket.fd());
    std::size_t headEnd = std::string::npos;
    for (std::size_t at = 0; headEnd == std::string::npos;) {
        std::size_t end = reader.lineEnd(at);
        if (end == std::string::npos) {
            // The send failure is the earlier cause, so it is reported in preference to the
            // missing answer.
            if (!sendFailure.empty()) return failed(sendFailure);
            return failed("connection closed before the answer's headers" +
                          (reader.failure().empty() ? "" : " (" + reader.failure() + ")"));
        }
        // A line of just two bytes is the blank one that ends the head. For "HTTP/1.1 200
        // OK\r\n\r\n" the ends are 17 and 19, so headEnd becomes 19.
        if (end - at == 2) headEnd = end;
        at = end;
    }

    HttpResponse response;
    // The view is used up before any further read can move the buffer; parseHead stores copies.
    if (!parseHead(std::string_view(reader.buffer()).substr(0, headEnd), response)) {
        return failed("malformed answer head: " + reader.buffer().substr(0, headEnd));
    }
    auto length = response.header("Content-Length");
    bool chunked = asciiLower(response.header("Transfer-Encoding").value_or("")).find("chunked") != std::string::npos;
    // These answers have no body whatever their headers say, so this is settled before any length
    // is considered.
    bool bodiless = !expectBody || response.status == 204 || response.status == 304 || response.status / 100 == 1;
    if (bodiless) return response;
    // Tested before the length because HTTP lets Transfer-Encoding override Content-Length.
    if (chunked) {
        if (!readChunked(reader, headEnd, response.body)) return failed("truncated chunked body");
    } else if (length) {
        std::size_t size = std::strtoull(length->c_str(), nullptr, 10);
        // Part of the body may already have arrived with the head, so the target counts from the
        // start of the buffer.
        if (!reader.fill(headEnd + size)) return failed("truncated body");
        response.body = reader.buffer().substr(headEnd, size);
    } else {
        // With neither header, the body runs until the server closes the connection.
        reader.readToEnd();
        response.body = reader.buffer().substr(headEnd);
    }
    return response;
}

}  // namespace vakor::testing
