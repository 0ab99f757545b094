// One client connection, plain or TLS: reads requests one after another (keep-alive), hands each
// to the dispatcher on the worker pool and writes its answer. do_x starts an asynchronous step,
// on_x completes it.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>

#include "server/http/http_server.h"
#include "server/http/open_file.h"

namespace vakor::http {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// What the connections of one listening port share.
struct ConnectionContext {
    const ServerOptions& options;
    Dispatcher dispatcher;
    boost::asio::thread_pool& workers;
    boost::asio::thread_pool& isolatedWorkers;  // for ServerOptions::isolatedPath
    std::atomic<int>& inFlight;
};

template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    // The stream is made from the accepted socket (and, for TLS, the server's context).
    template <class... StreamArgs>
    HttpConnection(const ConnectionContext& context, StreamArgs&&... streamArgs);
    void start();

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    boost::beast::tcp_stream& lowest() { return boost::beast::get_lowest_layer(stream_); }

    void onHandshake(boost::beast::error_code ec);
    void doAwaitRequest();
    void doReadHead();
    void onHeadBytes(boost::beast::error_code ec, std::size_t bytes);
    void doRead();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    void doDispatch();
    void doWrite(std::shared_ptr<web::Response> res);
    void onWrite(boost::beast::error_code ec, bool close);
    void doWriteLasting(std::shared_ptr<web::Response> res);
    // Writes an answer whose body is whole in `message`, kept alive until the write ends.
    template <class Body>
    void writeWhole(std::shared_ptr<boost::beast::http::response<Body>> message);
    void doWriteFileHead(std::shared_ptr<web::Response> res);
    void doReadChunk();
    void onChunkRead(std::size_t bytes, bool failed);
    void doWriteStreamHead(std::shared_ptr<web::Response> res);
    void doProduce();
    void onProduced(web::BodyPiece piece);
    void doWritePiece(bool last);
    void doFinishStream();
    void doClose();
    void doDrain();
    void answerAndClose(unsigned status, const char* text);

    Stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    const ConnectionContext& context_;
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

    // The body being produced piece by piece, if any, and its piece in flight.
    web::BodyProducer producer_;
    std::string piece_;
    bool chunked_ = false;  // HTTP/1.1 frames the pieces as chunks; HTTP/1.0 ends the body by closing
};

template <class Stream>
template <class... StreamArgs>
HttpConnection<Stream>::HttpConnection(const ConnectionContext& context, StreamArgs&&... streamArgs)
    : stream_(std::forward<StreamArgs>(streamArgs)...), context_(context) {
    boost::beast::error_code ec;
    auto endpoint = lowest().socket().remote_endpoint(ec);
    if (!ec) peerAddress_ = endpoint.address().to_string();
}

extern template class HttpConnection<PlainStream>;
extern template class HttpConnection<TlsStream>;

}  // namespace vakor::http
