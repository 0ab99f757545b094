/*
 * Serves HTTP on one or more ports: it binds the sockets, accepts clients and hands each accepted
 * socket to a connection object that then runs by itself. Constructing the server only records the
 * listeners; listen() loads the certificate and binds them, and run() starts one accept loop per
 * listener and lends the calling thread to the I/O loop. All connections share the options, both
 * pools and the in-flight counter through their listener's context. A stop closes the acceptors,
 * polls that counter until it is zero or the grace period is over, and then stops the loop.
 */
#include "server/http/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <list>
#include <thread>
#include <vector>

#include "server/http/http_connection.h"

namespace vakor::http {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

namespace {

constexpr std::chrono::milliseconds kDrainPoll{50};

// TLS 1.2 suites with forward secrecy and authenticated encryption; TLS 1.3 keeps OpenSSL's own.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Takes the newest entry of the calling thread's OpenSSL error queue, then empties the queue so
// that a leftover entry can't be reported for a later failure. An empty queue gives an empty
// string.
std::string openSslReason() {
    unsigned long code = ERR_peek_last_error();
    char text[256] = "";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// The server's TLS context: TLS 1.2 or later, no compression, no renegotiation, the server's
// preference of suites, and the certificate with its key (which must belong together).
Result<std::unique_ptr<ssl::context>> makeTlsContext(const TlsFiles& files) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                         ssl::context::single_dh_use);
    // With the server's preference on, the order of kTls12Ciphers decides: with an RSA
    // certificate, a TLS 1.2 client offering the whole list gets ECDHE-RSA-AES128-GCM-SHA256, the
    // first entry such a certificate can serve.
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1) {
        return Error{"https settings: " + openSslReason()};
    }
    boost::system::error_code ec;
    context->use_certificate_chain_file(files.certificateChain, ec);
    if (ec) return Error{"https certificate " + files.certificateChain + ": " + ec.message()};
    context->use_private_key_file(files.privateKey, ssl::context::pem, ec);
    if (ec) return Error{"https private key " + files.privateKey + ": " + ec.message()};
    if (SSL_CTX_check_private_key(native) != 1) {
        return Error{"https private key " + files.privateKey + " does not belong to the certificate: " + openSslReason()};
    }
    return context;
}

}  // namespace

struct HttpServer::Impl {
    // One listening port with its dispatcher; TLS when the server has a context and the port is
    // the main one.
    struct Listener {
        std::uint16_t port;
        bool tls;
        tcp::acceptor acceptor;
        ConnectionContext connections;
    };

    // Members are initialised in declaration order: options comes before the pools, which take
    // their sizes from it, and ioc before the signal set and timer built on it.
    ServerOptions options;
    net::io_context ioc;
    net::thread_pool workers;
    net::thread_pool isolatedWorkers;
    net::signal_set signals{ioc, SIGINT, SIGTERM};
    net::steady_timer drainTimer{ioc};
    std::atomic<int> inFlight{0};
    std::chrono::steady_clock::time_point drainDeadline;
    // Null until listen() has loaded the files. doAccept dereferences it for a TLS listener, so
    // listen() must have succeeded before run().
    std::unique_ptr<ssl::context> tlsContext;
    std::list<Listener> listeners;  // stable addresses: connections keep a reference to theirs

    // The main port is added first, and port() relies on that. Each context needs a reference to
    // an isolated pool, so with an empty isolatedPath one is still made, with a single thread
    // whatever isolatedThreads says.
    Impl(ServerOptions opts, Dispatcher dispatcher)
        : options(std::move(opts)),
          workers(static_cast<std::size_t>(options.workerThreads)),
          isolatedWorkers(static_cast<std::size_t>(options.isolatedPath.empty() ? 1 : options.isolatedThreads)) {
        addListener(options.port, options.tls.has_value(), std::move(dispatcher));
    }

    // The acceptor is created closed; listen() opens it. The context refers to members of this
    // Impl, which therefore must stay at its address.
    void addListener(std::uint16_t port, bool tls, Dispatcher dispatcher) {
        listeners.push_back(Listener{port, tls, tcp::acceptor(ioc), ConnectionContext{options, std::move(dispatcher), workers, isolatedWorkers, inFlight}});
    }

    // Keeps one accept pending per listener and starts the next after each result, failed ones
    // included; only operation_aborted, which a pending accept gets when its acceptor is closed,
    // ends the loop. Each socket gets a strand of its own, so handlers run through it never
    // overlap although several threads run ioc.
    void doAccept(Listener& listener) {
        listener.acceptor.async_accept(net::make_strand(ioc), [this, &listener](boost::system::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted) return;
            if (!ec) {
                if (listener.tls) {
                    // No pointer is kept here: after this statement the connection lives only
                    // through the references it takes to itself.
                    std::make_shared<HttpConnection<TlsStream>>(listener.connections, std::move(socket), *tlsContext)->start();
                } else {
                    std::make_shared<HttpConnection<PlainStream>>(listener.connections, std::move(socket))->start();
                }
            }
            doAccept(listener);
        });
    }

    // Stop accepting, give requests in flight the grace period, then stop the I/O loop.
    void beginStop() {
        boost::system::error_code ignored;
        for (auto& listener : listeners) listener.acceptor.close(ignored);
        // The cancelled wait completes with an error, so the handler set in run() doesn't begin a
        // second stop.
        signals.cancel(ignored);
        drainDeadline = std::chrono::steady_clock::now() + options.shutdownGrace;
        pollDrain();
    }

    // The first check comes straight from beginStop, so an idle server stops at once. With the
    // default grace of 5 s and a poll every 50 ms, a busy one is checked about 100 times before
    // ioc is stopped regardless.
    void pollDrain() {
        if (inFlight.load() == 0 || std::chrono::steady_clock::now() >= drainDeadline) {
            ioc.stop();
            return;
        }
        drainTimer.expires_after(kDrainPoll);
        drainTimer.async_wait([this](boost::system::error_code) { pollDrain(); });
    }
};

HttpServer::HttpServer(ServerOptions options, Dispatcher dispatcher)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(dispatcher))) {}

HttpServer::~HttpServer() {
    // After the grace period run() can return while dispatchers are still working. Both joins wait
    // for them before the listeners and options are destroyed, so a dispatcher must return
    // eventually.
    impl_->workers.join();
    impl_->isolatedWorkers.join();
}

void HttpServer::addPlainListener(std::uint16_t port, Dispatcher dispatcher) {
    impl_->addListener(port, false, std::move(dispatcher));
}

Status HttpServer::listen() {
    if (impl_->options.tls) {
        auto context = makeTlsContext(*impl_->options.tls);
        if (!context) return context.error();
        impl_->tlsContext = std::move(*context);
    }
    boost::system::error_code ec;
    // Takes a numeric IPv4 or IPv6 address; a host name is an error.
    auto address = net::ip::make_address(impl_->options.address, ec);
    if (ec) return Error{"listen tcp " + impl_->options.address + ": " + ec.message()};
    for (auto& listener : impl_->listeners) {
        tcp::endpoint endpoint(address, listener.port);
        std::string where = "listen tcp " + impl_->options.address + ":" + std::to_string(listener.port);
        auto& acceptor = listener.acceptor;
        if (acceptor.open(endpoint.protocol(), ec); ec) return Error{where + ": " + ec.message()};
        // Has to precede bind: it lets a restarted server take the port while old connections are
        // still in TIME_WAIT.
        if (acceptor.set_option(net::socket_base::reuse_address(true), ec); ec) return Error{where + ": " + ec.message()};
        if (acceptor.bind(endpoint, ec); ec) return Error{where + ": bind: " + ec.message()};
        if (acceptor.listen(net::socket_base::max_listen_connections, ec); ec) return Error{where + ": " + ec.message()};
    }
    return {};
}

// Reports the main port only, and 0 when the acceptor has no local endpoint, as before listen().
std::uint16_t HttpServer::port() const {
    boost::system::error_code ec;
    auto endpoint = impl_->listeners.front().acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void HttpServer::run() {
    impl_->signals.async_wait([this](boost::system::error_code ec, int) {
        if (!ec) impl_->beginStop();
    });
    for (auto& listener : impl_->listeners) impl_->doAccept(listener);
    std::vector<std::thread> threads;
    // The calling thread counts as one of ioThreads: 2 starts one extra thread, 1 starts none.
    for (int i = 1; i < impl_->options.ioThreads; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& thread : threads) thread.join();
}

void HttpServer::stop() {
    // Posted so that the stop runs on an I/O thread; the caller returns at once, and a stop
    // requested before run() waits in the queue until the loop starts.
    net::post(impl_->ioc, [this] { impl_->beginStop(); });
}

}  // namespace vakor::http
