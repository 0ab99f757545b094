#include "server/http/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>
#include <exception>

#include "server/http/message_conversion.h"

namespace vakor::http {
namespace beast = boost::beast;
namespace net = boost::asio;
namespace bhttp = boost::beast::http;

namespace {

// Bytes of a recording read and written per step: memory per stream stays this size whatever
// the file's size.
constexpr std::size_t kFileChunkSize = 128 * 1024;

// How long a refused request's remaining bytes are read and dropped before the connection closes.
constexpr std::chrono::seconds kLingerTime{5};

void fail(beast::error_code ec, const char* what) {
    if (ec == net::error::operation_aborted || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::broken_pipe || ec == bhttp::error::end_of_stream) {
        return;
    }
    std::fprintf(stderr, "http %s: %s\n", what, ec.message().c_str());
}

}  // namespace

HttpConnection::HttpConnection(net::ip::tcp::socket&& socket, const ServerOptions& options,
                               const Dispatcher& dispatcher, net::thread_pool& workers, std::atomic<int>& inFlight)
    : stream_(std::move(socket)),
      idleTimer_(stream_.get_executor()),
      options_(options),
      dispatcher_(dispatcher),
      workers_(workers),
      inFlight_(inFlight) {
    beast::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    if (!ec) peerAddress_ = endpoint.address().to_string();
}

void HttpConnection::start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->doAwaitRequest(); });
}

// Between requests a kept-alive connection may stay silent for the idle timeout; once a byte
// arrives, the whole request must come within the read timeout.
void HttpConnection::doAwaitRequest() {
    if (firstRequest_ || buffer_.size() > 0) {
        firstRequest_ = false;
        doRead();
        return;
    }
    idleTimer_.expires_after(options_.idleTimeout);
    idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->doClose();  // idle too long
    });
    stream_.socket().async_wait(net::ip::tcp::socket::wait_read,
                                [self = shared_from_this()](beast::error_code ec) { self->onIdleWake(ec); });
}

void HttpConnection::onIdleWake(beast::error_code ec) {
    idleTimer_.cancel();
    if (ec) return fail(ec, "idle wait");
    doRead();
}

void HttpConnection::doRead() {
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    parser_->header_limit(static_cast<std::uint32_t>(options_.headerLimit));
    stream_.expires_after(options_.readTimeout);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t bytes) { self->onRead(ec, bytes); });
}

void HttpConnection::onRead(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream) return doClose();
    if (ec == bhttp::error::body_limit) return answerAndClose(413, "request body too large");
    if (ec == bhttp::error::header_limit) return answerAndClose(431, "request header fields too large");
    if (ec == beast::error::timeout) return doClose();
    if (ec) {
        fail(ec, "read");
        if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category()) {
            return answerAndClose(400, "bad request");
        }
        return doClose();
    }
    stream_.expires_never();
    doDispatch();
}

void HttpConnection::doDispatch() {
    auto& message = parser_->get();
    version_ = message.version();
    keepAlive_ = message.keep_alive();
    auto req = std::make_shared<web::Request>(toRequest(parser_->release(), peerAddress_));
    ++inFlight_;
    net::post(workers_, [self = shared_from_this(), req] {
        auto res = std::make_shared<web::Response>();
        try {
            self->dispatcher_(*req, *res);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "panic recovered: %s\n", e.what());
            *res = web::Response{};
            res->status = 500;
        } catch (...) {
            std::fprintf(stderr, "panic recovered: unknown exception\n");
            *res = web::Response{};
            res->status = 500;
        }
        net::post(self->stream_.get_executor(), [self, res] {
            --self->inFlight_;
            self->doWrite(res);
        });
    });
}

void HttpConnection::doWrite(std::shared_ptr<web::Response> res) {
    if (res->file) return doWriteFileHead(std::move(res));
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
    copyHead(*res, version_, message->base());
    message->keep_alive(keepAlive_);
    message->body() = std::move(res->body);
    message->prepare_payload();
    stream_.expires_after(options_.stalledWriteTimeout);
    bhttp::async_write(stream_, *message,
                       [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
                           self->onWrite(ec, message->need_eof());
                       });
}

void HttpConnection::onWrite(beast::error_code ec, bool close) {
    if (ec) return fail(ec, "write");
    if (close) return doClose();
    stream_.expires_never();
    doAwaitRequest();
}

void HttpConnection::doWriteFileHead(std::shared_ptr<web::Response> res) {
    file_.emplace(res->file->path);
    if (!file_->valid()) {
        file_.reset();
        auto error = std::make_shared<web::Response>();
        error->status = 500;
        return doWrite(error);
    }
    fileOffset_ = res->file->offset;
    fileRemaining_ = res->file->length;
    using Head = bhttp::response<bhttp::empty_body>;
    auto message = std::make_shared<Head>();
    copyHead(*res, version_, message->base());
    message->keep_alive(keepAlive_);
    message->content_length(fileRemaining_);
    auto serializer = std::make_shared<bhttp::response_serializer<bhttp::empty_body>>(*message);
    headKeeper_ = std::make_shared<std::pair<std::shared_ptr<Head>, decltype(serializer)>>(message, serializer);
    stream_.expires_after(options_.stalledWriteTimeout);
    bhttp::async_write_header(stream_, *serializer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->headKeeper_.reset();
        if (ec) return fail(ec, "write header");
        self->doReadChunk();
    });
}

// File reads run on the worker pool: a share that hangs must not hold an I/O thread.
void HttpConnection::doReadChunk() {
    if (fileRemaining_ == 0) {
        file_.reset();
        return onWrite({}, !keepAlive_);
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunkSize, fileRemaining_));
    net::post(workers_, [self = shared_from_this(), want] {
        self->chunk_.resize(want);
        long long got = self->file_->readAt(self->chunk_.data(), want, self->fileOffset_);
        bool failed = got <= 0;
        std::size_t bytes = failed ? 0 : static_cast<std::size_t>(got);
        net::post(self->stream_.get_executor(), [self, bytes, failed] { self->onChunkRead(bytes, failed); });
    });
}

void HttpConnection::onChunkRead(std::size_t bytes, bool failed) {
    if (failed) {
        // The file shrank or the share failed mid-stream: the length promised cannot be kept.
        std::fprintf(stderr, "http stream: read failed at offset %llu\n", static_cast<unsigned long long>(fileOffset_));
        file_.reset();
        return doClose();
    }
    fileOffset_ += bytes;
    fileRemaining_ -= bytes;
    stream_.expires_after(options_.stalledWriteTimeout);
    net::async_write(stream_, net::buffer(chunk_.data(), bytes),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec) {
                             self->file_.reset();
                             return fail(ec, "write chunk");
                         }
                         self->doReadChunk();
                     });
}

void HttpConnection::answerAndClose(unsigned status, const char* text) {
    keepAlive_ = false;
    lingerOnClose_ = true;
    auto res = std::make_shared<web::Response>();
    res->text(static_cast<int>(status), text);
    doWrite(res);
}

void HttpConnection::doClose() {
    beast::error_code ec;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
    if (lingerOnClose_ && !ec) {
        // The client may still be sending the request we refused. Closing with its bytes unread
        // would reset the connection and could destroy the answer before the client reads it,
        // so the rest is read and dropped for a while first.
        lingerOnClose_ = false;
        stream_.expires_after(kLingerTime);
        return doDrain();
    }
    stream_.close();
}

void HttpConnection::doDrain() {
    chunk_.resize(kFileChunkSize);
    stream_.async_read_some(net::buffer(chunk_.data(), chunk_.size()),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                if (ec) return self->stream_.close();
                                self->doDrain();
                            });
}

}  // namespace vakor::http
