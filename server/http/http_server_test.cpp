// The HTTP module on loopback with a dispatcher of the test's own: the last check before an
// answer is written, and the request head's checks.
#include "server/http/http_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "server/testing/http_client.h"

namespace vakor::http {
namespace {

using vakor::testing::HttpClient;

// A server echoing the query value `v` into a header, run on its own thread for one test.
class EchoServer {
public:
    // listen() finishes before the thread starts, so port() is already known and a client may
    // connect at once: the system queues the connection until run() accepts it.
    EchoServer() : server_(options(), [](web::Request& req, web::Response& res) {
                       res.text(200, "answer");
                       res.setHeader("X-Echo", req.queryValue("v").value_or(""));
                   }) {
        Status listening = server_.listen();
        EXPECT_TRUE(listening) << (listening ? "" : listening.error().message);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~EchoServer() {
        // stop() only posts the request; the join waits until run() has returned, before the
        // server is destroyed.
        server_.stop();
        thread_.join();
    }
    HttpClient client() const { return HttpClient("127.0.0.1", server_.port()); }

private:
    static ServerOptions options() {
        ServerOptions o;
        o.address = "127.0.0.1";
        // Port 0 lets the system pick a free port, so tests running side by side don't collide.
        o.port = 0;
        o.workerThreads = 2;
        return o;
    }
    HttpServer server_;
    std::thread thread_;
};

// The harmless value first shows that the echo works. For the others, the missing X-Echo shows
// that the 500 doesn't carry the dispatcher's headers along, not merely that the line was cut
// short.
TEST(HttpServerAnswers, AHeaderValueThatCouldEndItsLineIsNeverSent) {
    EchoServer server;
    HttpClient http = server.client();
    auto plain = http.get("/?v=text");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("X-Echo"), "text");
    // The values decode to CR LF, a lone LF, a lone CR and a NUL. The first becomes "a", a line
    // end and "Injected: 1", which a client would read as a second header if it were sent as is.
    for (const char* value : {"a%0D%0AInjected:%201", "a%0AInjected:%201", "a%0DInjected:%201", "a%00b"}) {
        SCOPED_TRACE(value);
        auto answer = http.get(std::string("/?v=") + value);
        EXPECT_EQ(answer.status, 500);
        EXPECT_FALSE(answer.header("Injected"));
        EXPECT_FALSE(answer.header("X-Echo"));
    }
}

// Only the Host line or the folded line differs from the accepted first request: HTTP/1.1 needs
// exactly one Host, so even two equal ones give 400, while HTTP/1.0 may leave it out. The line
// starting with a space continues the value of X and is refused too.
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

// One worker thread, held by "/slow" until the test lets it go; the static files and the login
// have their own ways past it.
class BusyServer {
public:
    static constexpr std::string_view kConstant = "a static file";

    // The dispatcher uses the mutex, the condition and the flags, so these are declared before
    // server_: they exist before it and are destroyed after it.
    BusyServer() : server_(options(), [this](web::Request& req, web::Response& res) { dispatch(req, res); }) {
        Status listening = server_.listen();
        EXPECT_TRUE(listening) << (listening ? "" : listening.error().message);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~BusyServer() {
        // Comes first because a dispatch still waiting in "/slow" would otherwise keep the
        // server's destructor joining its worker for ever.
        release();
        server_.stop();
        thread_.join();
    }
    HttpClient client() const { return HttpClient("127.0.0.1", server_.port()); }
    // False if "/slow" hasn't reached a worker within 10 seconds. The flag is tested before
    // waiting, so a notification that came earlier isn't missed.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    // May be called twice, by the test and again by the destructor: the flag is never reset, so
    // later "/slow" requests pass straight through.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static ServerOptions options() {
        ServerOptions o;
        o.address = "127.0.0.1";
        o.port = 0;
        // With a single worker, one "/slow" request occupies the whole pool.
        o.workerThreads = 1;
        o.ioThreadPathPrefix = "/static/";
        o.isolatedPath = "/api/login";
        o.isolatedThreads = 1;
        return o;
    }
    void dispatch(web::Request& req, web::Response& res) {
        if (req.path == "/slow") {
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex, so waitUntilHeld() and release() can take it meanwhile.
            // Once released, the request goes on to the ordinary answer below.
            changed_.wait(lock, [this] { return released_; });
        }
        if (req.path.starts_with("/static/")) return res.text(200, std::string(kConstant));
        res.text(200, "answer " + req.path);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    HttpServer server_;
    std::thread thread_;
};

// "/slow" needs a thread of its own because its get() blocks until release(). Waiting until it is
// held proves that the worker is taken before the next requests go out; if either of them went to
// the worker pool, it would wait behind "/slow", which is released only after both answers.
TEST(HttpServerThreads, StaticFilesAndLoginsAreAnsweredWhileEveryWorkerIsBusy) {
    BusyServer server;
    std::thread slow([&] { EXPECT_EQ(server.client().get("/slow").body, "answer /slow"); });
    ASSERT_TRUE(server.waitUntilHeld());
    HttpClient http = server.client();
    auto file = http.get("/static/a.txt");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, BusyServer::kConstant);
    EXPECT_EQ(file.header("Content-Length"), std::to_string(BusyServer::kConstant.size()));
    auto login = http.postJson("/api/login", "{}");
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.body, "answer /api/login");
    server.release();
    slow.join();
    // An ordinary path needs the worker pool, so this answer shows that the released worker serves
    // again.
    EXPECT_EQ(http.get("/other").body, "answer /other");
}

}  // namespace
}  // namespace vakor::http
