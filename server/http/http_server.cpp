#include "server/http/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <thread>
#include <vector>

#include "server/http/http_connection.h"

namespace vakor::http {
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
constexpr std::chrono::milliseconds kDrainPoll{50};
}

struct HttpServer::Impl {
    ServerOptions options;
    Dispatcher dispatcher;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    net::thread_pool workers;
    net::signal_set signals{ioc, SIGINT, SIGTERM};
    net::steady_timer drainTimer{ioc};
    std::atomic<int> inFlight{0};
    std::chrono::steady_clock::time_point drainDeadline;

    Impl(ServerOptions opts, Dispatcher d)
        : options(std::move(opts)), dispatcher(std::move(d)), workers(static_cast<std::size_t>(options.workerThreads)) {}

    void doAccept() {
        acceptor.async_accept(net::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted) return;
            if (!ec) std::make_shared<HttpConnection>(std::move(socket), options, dispatcher, workers, inFlight)->start();
            doAccept();
        });
    }

    // Stop accepting, give requests in flight the grace period, then stop the I/O loop.
    void beginStop() {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        signals.cancel(ignored);
        drainDeadline = std::chrono::steady_clock::now() + options.shutdownGrace;
        pollDrain();
    }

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
    impl_->workers.join();
}

Status HttpServer::listen() {
    boost::system::error_code ec;
    auto address = net::ip::make_address(impl_->options.address, ec);
    if (ec) return Error{"listen tcp " + impl_->options.address + ": " + ec.message()};
    tcp::endpoint endpoint(address, impl_->options.port);
    std::string where = "listen tcp " + impl_->options.address + ":" + std::to_string(impl_->options.port);
    auto& acceptor = impl_->acceptor;
    if (acceptor.open(endpoint.protocol(), ec); ec) return Error{where + ": " + ec.message()};
    if (acceptor.set_option(net::socket_base::reuse_address(true), ec); ec) return Error{where + ": " + ec.message()};
    if (acceptor.bind(endpoint, ec); ec) return Error{where + ": bind: " + ec.message()};
    if (acceptor.listen(net::socket_base::max_listen_connections, ec); ec) return Error{where + ": " + ec.message()};
    return {};
}

std::uint16_t HttpServer::port() const {
    boost::system::error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void HttpServer::run() {
    impl_->signals.async_wait([this](boost::system::error_code ec, int) {
        if (!ec) impl_->beginStop();
    });
    impl_->doAccept();
    std::vector<std::thread> threads;
    for (int i = 1; i < impl_->options.ioThreads; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& thread : threads) thread.join();
}

void HttpServer::stop() {
    net::post(impl_->ioc, [this] { impl_->beginStop(); });
}

}  // namespace vakor::http
