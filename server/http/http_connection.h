// One client connection: reads requests one after another (keep-alive), hands each to the
// dispatcher on the worker pool and writes its answer. do_x starts an asynchronous step, on_x
// completes it.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <memory>
#include <optional>

#include "server/http/http_server.h"
#include "server/http/open_file.h"

namespace vakor::http {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(boost::asio::ip::tcp::socket&& socket, const ServerOptions& options, const Dispatcher& dispatcher,
                   boost::asio::thread_pool& workers, std::atomic<int>& inFlight);
    void start();

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    void doAwaitRequest();
    void onIdleWake(boost::beast::error_code ec);
    void doRead();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    void doDispatch();
    void doWrite(std::shared_ptr<web::Response> res);
    void onWrite(boost::beast::error_code ec, bool close);
    void doWriteFileHead(std::shared_ptr<web::Response> res);
    void doReadChunk();
    void onChunkRead(std::size_t bytes, bool failed);
    void doClose();
    void doDrain();
    void answerAndClose(unsigned status, const char* text);

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    boost::asio::steady_timer idleTimer_;
    const ServerOptions& options_;
    const Dispatcher& dispatcher_;
    boost::asio::thread_pool& workers_;
    std::atomic<int>& inFlight_;
    std::string peerAddress_;
    unsigned version_ = 11;
    bool keepAlive_ = false;
    bool firstRequest_ = true;
    bool lingerOnClose_ = false;  // drain what the client still sends before closing

    // The file slice being streamed, if any.
    std::optional<OpenFile> file_;
    std::uint64_t fileOffset_ = 0;
    std::uint64_t fileRemaining_ = 0;
    std::string chunk_;
    std::shared_ptr<void> headKeeper_;  // keeps the header serializer alive while it is written
};

}  // namespace vakor::http
