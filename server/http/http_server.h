// The HTTP/1.1 server: accepts connections, reads requests within their limits, hands each to
// the dispatcher on a worker pool (never on an I/O thread), and writes the answer, streaming a
// file slice in bounded chunks. With a certificate it speaks HTTPS (TLS 1.2 and later, through
// OpenSSL) on its port, and may answer a second, plain-HTTP port with a dispatcher of its own
// (the redirect to HTTPS). Only this module includes Boost.Beast and Asio.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/core/result.h"
#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::http {

// PEM files: the certificate followed by any intermediate ones, and its private key.
struct TlsFiles {
    std::string certificateChain;
    std::string privateKey;
};

struct ServerOptions {
    std::string address = "0.0.0.0";
    std::uint16_t port = 5000;
    int ioThreads = 2;
    int workerThreads = 16;
    std::size_t bodyLimit = 1024 * 1024;          // 413 beyond it
    std::size_t headerLimit = 16 * 1024;          // 431 beyond it
    std::chrono::seconds readTimeout{30};         // a whole request, headers included
    std::chrono::seconds idleTimeout{120};        // between requests of a kept-alive connection
    std::chrono::seconds stalledWriteTimeout{120};  // a reader that takes no bytes for this long
    std::chrono::seconds shutdownGrace{5};        // requests in flight may finish after a stop signal
    std::optional<TlsFiles> tls;                  // HTTPS on `port` when set
    // Requests whose decoded path starts with this are dispatched on the I/O thread that read
    // them, without the round trip through the worker pool: only for routes that never block
    // (the embedded static files). Empty: every request goes to the pool.
    std::string ioThreadPathPrefix;
    // Requests to exactly this path (the login) run on a small pool of their own, so that a
    // flood of them waits among itself and never holds the threads other requests need. Empty:
    // no such pool.
    std::string isolatedPath;
    int isolatedThreads = 4;
};

// Runs on a worker thread; fills the response for the request.
using Dispatcher = std::function<void(web::Request&, web::Response&)>;

class HttpServer {
public:
    HttpServer(ServerOptions options, Dispatcher dispatcher);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // A further port on the same address that speaks plain HTTP and hands every request to its
    // own dispatcher. Call before listen().
    void addPlainListener(std::uint16_t port, Dispatcher dispatcher);
    // Loads the certificate, if any, then binds and listens on every port; the error text is the
    // system's ("listen tcp 0.0.0.0:5000: ...") or OpenSSL's ("https certificate ...: ...").
    Status listen();
    // The bound port (useful with port 0).
    std::uint16_t port() const;
    // Serves until SIGINT or SIGTERM (or stop()), then lets requests finish within the grace
    // period. Returns normally after a stop.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vakor::http
