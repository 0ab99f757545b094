// The HTTP module on loopback with a dispatcher of the test's own: the last check before an
// answer is written, and the request head's checks.
#include "server/http/http_server.h"

#include <thread>

#include <gtest/gtest.h>

#include "server/testing/http_client.h"

namespace vakor::http {
namespace {

using vakor::testing::HttpClient;

// A server echoing the query value `v` into a header, run on its own thread for one test.
class EchoServer {
public:
    EchoServer() : server_(options(), [](web::Request& req, web::Response& res) {
                       res.text(200, "answer");
                       res.setHeader("X-Echo", req.queryValue("v").value_or(""));
                   }) {
        Status listening = server_.listen();
        EXPECT_TRUE(listening) << (listening ? "" : listening.error().message);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~EchoServer() {
        server_.stop();
        thread_.join();
    }
    HttpClient client() const { return HttpClient("127.0.0.1", server_.port()); }

private:
    static ServerOptions options() {
        ServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.workerThreads = 2;
        return o;
    }
    HttpServer server_;
    std::thread thread_;
};

TEST(HttpServerAnswers, AHeaderValueThatCouldEndItsLineIsNeverSent) {
    EchoServer server;
    HttpClient http = server.client();
    auto plain = http.get("/?v=text");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("X-Echo"), "text");
    for (const char* value : {"a%0D%0AInjected:%201", "a%0AInjected:%201", "a%0DInjected:%201", "a%00b"}) {
        SCOPED_TRACE(value);
        auto answer = http.get(std::string("/?v=") + value);
        EXPECT_EQ(answer.status, 500);
        EXPECT_FALSE(answer.header("Injected"));
        EXPECT_FALSE(answer.header("X-Echo"));
    }
}

TEST(HttpServerRequests, HostHeadersAndFoldedLinesAreCheckedBeforeTheDispatcher) {
    EchoServer server;
    HttpClient http = server.client();
    EXPECT_EQ(http.sendRaw("GET /?v=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").status, 200);
    EXPECT_EQ(http.sendRaw("GET /?v=1 HTTP/1.1\r\nConnection: close\r\n\r\n").status, 400);
    EXPECT_EQ(http.sendRaw("GET /?v=1 HTTP/1.1\r\nHost: a\r\nHost: a\r\nConnection: close\r\n\r\n").status, 400);
    EXPECT_EQ(http.sendRaw("GET /?v=1 HTTP/1.0\r\n\r\n").status, 200);
    EXPECT_EQ(http.sendRaw("GET /?v=1 HTTP/1.1\r\nHost: a\r\nX: 1\r\n 2\r\nConnection: close\r\n\r\n").status, 400);
    // A head that never ends is refused once it passes the header limit.
    EXPECT_EQ(http.sendRaw("GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(20000, 'x') + "\r\n\r\n").status, 431);
}

}  // namespace
}  // namespace vakor::http
