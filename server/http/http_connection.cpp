#include "server/http/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>
#include <exception>
#include <string_view>

#include "server/core/log.h"
#include "server/http/message_conversion.h"

namespace vakor::http {
namespace beast = boost::beast;
namespace net = boost::asio;
namespace bhttp = boost::beast::http;

namespace {

// Bytes of a recording read and written per step: memory per stream stays this size whatever
// the file's size.
constexpr std::size_t kFileChunkSize = 128 * 1024;

// Bytes asked of the socket per read while a request's head is gathered.
constexpr std::size_t kHeadReadSize = 4096;

// How long a refused request's remaining bytes are read and dropped before the connection closes.
constexpr std::chrono::seconds kLingerTime{5};

// How long a TLS peer is given to answer our close_notify.
constexpr std::chrono::seconds kTlsShutdownTime{5};

void fail(beast::error_code ec, const char* what) {
    if (ec == net::error::operation_aborted || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::broken_pipe || ec == bhttp::error::end_of_stream ||
        ec == net::ssl::error::stream_truncated) {
        return;
    }
    std::fprintf(stderr, "http %s: %s\n", what, ec.message().c_str());
}

// Answers that never carry a body (1xx, 204 No Content, 304 Not Modified).
bool bodiless(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// Where a request's head ends in the bytes received so far (the position of its blank line),
// npos while it has not arrived whole. A bare LF ending is found too, so that the parser gets to
// refuse it at once.
std::size_t headEnd(std::string_view bytes) {
    std::size_t crlf = bytes.find("\r\n\r\n");
    std::size_t lf = bytes.find("\n\n");
    return std::min(crlf, lf);
}

// A header line continued on the next line (obs-fold): a line break followed by a space or tab.
// The parser would join such lines silently; a request that folds is refused instead, as
// proxies in front of the server may read the fold differently.
bool hasFoldedLine(std::string_view head) {
    for (std::size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        if (at + 1 < head.size() && (head[at + 1] == ' ' || head[at + 1] == '\t')) return true;
    }
    return false;
}

// The dispatcher's answer; a 500 when it throws after all.
std::shared_ptr<web::Response> dispatchRecovering(const Dispatcher& dispatcher, web::Request& req) {
    auto res = std::make_shared<web::Response>();
    try {
        dispatcher(req, *res);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panic recovered: %s\n", e.what());
        *res = web::Response{};
        res->status = 500;
    } catch (...) {
        std::fprintf(stderr, "panic recovered: unknown exception\n");
        *res = web::Response{};
        res->status = 500;
    }
    return res;
}

}  // namespace

template <class Stream>
void HttpConnection<Stream>::start() {
    net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
        if constexpr (kTls) {
            // The handshake counts towards the first request's read time.
            self->lowest().expires_after(self->context_.options.readTimeout);
            self->stream_.async_handshake(net::ssl::stream_base::server,
                                          [self](beast::error_code ec) { self->onHandshake(ec); });
        } else {
            self->doAwaitRequest();
        }
    });
}

template <class Stream>
void HttpConnection<Stream>::onHandshake(beast::error_code ec) {
    if (ec) {
        fail(ec, "handshake");
        return lowest().close();
    }
    doAwaitRequest();
}

// Between requests a kept-alive connection may stay silent for the idle timeout; once a byte
// arrives, the whole request must come within the read timeout. The first request's read time
// runs from the connection's start.
template <class Stream>
void HttpConnection<Stream>::doAwaitRequest() {
    bool first = firstRequest_;
    firstRequest_ = false;
    if (buffer_.size() > 0) {
        lowest().expires_after(context_.options.readTimeout);
        return doReadHead();
    }
    if (first) {
        if constexpr (!kTls) lowest().expires_after(context_.options.readTimeout);
    } else {
        lowest().expires_after(context_.options.idleTimeout);
    }
    stream_.async_read_some(buffer_.prepare(kHeadReadSize),
                            [self = this->shared_from_this(), first](beast::error_code ec, std::size_t bytes) {
                                if (!ec && !first) self->lowest().expires_after(self->context_.options.readTimeout);
                                self->onHeadBytes(ec, bytes);
                            });
}

// Gathers the request's head before the parser sees it, to refuse folded header lines.
template <class Stream>
void HttpConnection<Stream>::doReadHead() {
    std::string_view received(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    std::size_t end = headEnd(received);
    if (end != std::string_view::npos) {
        if (hasFoldedLine(received.substr(0, end))) return answerAndClose(400, "bad request");
        return doRead();
    }
    if (received.size() > context_.options.headerLimit) {
        return answerAndClose(431, "request header fields too large");
    }
    stream_.async_read_some(buffer_.prepare(kHeadReadSize),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                self->onHeadBytes(ec, bytes);
                            });
}

template <class Stream>
void HttpConnection<Stream>::onHeadBytes(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        fail(ec, "read");
        return doClose();
    }
    buffer_.commit(bytes);
    doReadHead();
}

template <class Stream>
void HttpConnection<Stream>::doRead() {
    parser_.emplace();
    parser_->body_limit(context_.options.bodyLimit);
    parser_->header_limit(static_cast<std::uint32_t>(context_.options.headerLimit));
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                          self->onRead(ec, bytes);
                      });
}

template <class Stream>
void HttpConnection<Stream>::onRead(beast::error_code ec, std::size_t) {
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
    // HTTP/1.1 names its host exactly once; HTTP/1.0 may leave it out, but not name two.
    const auto& message = parser_->get();
    std::size_t hosts = message.count(bhttp::field::host);
    if (hosts > 1 || (hosts == 0 && message.version() >= 11)) return answerAndClose(400, "bad request");
    lowest().expires_never();
    doDispatch();
}

template <class Stream>
void HttpConnection<Stream>::doDispatch() {
    auto& message = parser_->get();
    version_ = message.version();
    keepAlive_ = message.keep_alive();
    auto req = std::make_shared<web::Request>(toRequest(parser_->release(), peerAddress_));
    const std::string& prefix = context_.options.ioThreadPathPrefix;
    if (!prefix.empty() && req->path.compare(0, prefix.size(), prefix) == 0) {
        return doWrite(dispatchRecovering(context_.dispatcher, *req));
    }
    const std::string& isolated = context_.options.isolatedPath;
    auto& pool = !isolated.empty() && req->path == isolated ? context_.isolatedWorkers : context_.workers;
    ++context_.inFlight;
    net::post(pool, [self = this->shared_from_this(), req] {
        auto res = dispatchRecovering(self->context_.dispatcher, *req);
        net::post(self->stream_.get_executor(), [self, res] {
            --self->context_.inFlight;
            self->doWrite(res);
        });
    });
}

template <class Stream>
void HttpConnection<Stream>::doWrite(std::shared_ptr<web::Response> res) {
    // The one place every answer passes: a header value that could end its line is never sent.
    if (auto unsafe = web::firstUnsafeHeader(*res)) {
        logWrite(LogLevel::Error, "RESPONSE_HEADER_REFUSED | Header: %s | Status: %d", unsafe->c_str(), res->status);
        res = std::make_shared<web::Response>();
        res->status = 500;
    }
    if (res->file) return doWriteFileHead(std::move(res));
    if (res->producer) return doWriteStreamHead(std::move(res));
    if (!res->lastingBody.empty() && !bodiless(res->status)) return doWriteLasting(std::move(res));
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
    copyHead(*res, version_, message->base());
    message->keep_alive(keepAlive_);
    // A bodiless answer gets neither body nor length: a 304's Content-Length of 0 would tell a
    // cache that the file it holds is empty.
    if (!bodiless(res->status)) {
        message->body() = std::move(res->body);
        message->prepare_payload();
    }
    writeWhole(std::move(message));
}

// Bytes that outlive every answer are written from where they lie.
template <class Stream>
void HttpConnection<Stream>::doWriteLasting(std::shared_ptr<web::Response> res) {
    using Lasting = bhttp::response<bhttp::span_body<const char>>;
    auto message = std::make_shared<Lasting>();
    copyHead(*res, version_, message->base());
    message->keep_alive(keepAlive_);
    message->body() = {res->lastingBody.data(), res->lastingBody.size()};
    message->prepare_payload();
    writeWhole(std::move(message));
}

template <class Stream>
template <class Body>
void HttpConnection<Stream>::writeWhole(std::shared_ptr<bhttp::response<Body>> message) {
    lowest().expires_after(context_.options.stalledWriteTimeout);
    bhttp::async_write(stream_, *message,
                       [self = this->shared_from_this(), message](beast::error_code ec, std::size_t) {
                           self->onWrite(ec, message->need_eof());
                       });
}

template <class Stream>
void HttpConnection<Stream>::onWrite(beast::error_code ec, bool close) {
    if (ec) return fail(ec, "write");
    if (close) return doClose();
    lowest().expires_never();
    doAwaitRequest();
}

template <class Stream>
void HttpConnection<Stream>::doWriteFileHead(std::shared_ptr<web::Response> res) {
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
    lowest().expires_after(context_.options.stalledWriteTimeout);
    bhttp::async_write_header(stream_, *serializer,
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                  self->headKeeper_.reset();
                                  if (ec) return fail(ec, "write header");
                                  self->doReadChunk();
                              });
}

// File reads run on the worker pool: a share that hangs must not hold an I/O thread.
template <class Stream>
void HttpConnection<Stream>::doReadChunk() {
    if (fileRemaining_ == 0) {
        file_.reset();
        return onWrite({}, !keepAlive_);
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunkSize, fileRemaining_));
    net::post(context_.workers, [self = this->shared_from_this(), want] {
        self->chunk_.resize(want);
        long long got = self->file_->readAt(self->chunk_.data(), want, self->fileOffset_);
        bool failed = got <= 0;
        std::size_t bytes = failed ? 0 : static_cast<std::size_t>(got);
        net::post(self->stream_.get_executor(), [self, bytes, failed] { self->onChunkRead(bytes, failed); });
    });
}

template <class Stream>
void HttpConnection<Stream>::onChunkRead(std::size_t bytes, bool failed) {
    if (failed) {
        // The file shrank or the share failed mid-stream: the length promised cannot be kept.
        std::fprintf(stderr, "http stream: read failed at offset %llu\n", static_cast<unsigned long long>(fileOffset_));
        file_.reset();
        return doClose();
    }
    fileOffset_ += bytes;
    fileRemaining_ -= bytes;
    lowest().expires_after(context_.options.stalledWriteTimeout);
    net::async_write(stream_, net::buffer(chunk_.data(), bytes),
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec) {
                             self->file_.reset();
                             return fail(ec, "write chunk");
                         }
                         self->doReadChunk();
                     });
}

// A produced body: the head, then each piece as it comes, written before the next is asked for.
template <class Stream>
void HttpConnection<Stream>::doWriteStreamHead(std::shared_ptr<web::Response> res) {
    producer_ = std::move(res->producer);
    using Head = bhttp::response<bhttp::empty_body>;
    auto message = std::make_shared<Head>();
    copyHead(*res, version_, message->base());
    chunked_ = version_ >= 11;
    if (!chunked_) keepAlive_ = false;
    message->keep_alive(keepAlive_);
    if (chunked_) message->chunked(true);
    auto serializer = std::make_shared<bhttp::response_serializer<bhttp::empty_body>>(*message);
    headKeeper_ = std::make_shared<std::pair<std::shared_ptr<Head>, decltype(serializer)>>(message, serializer);
    lowest().expires_after(context_.options.stalledWriteTimeout);
    bhttp::async_write_header(stream_, *serializer,
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                  self->headKeeper_.reset();
                                  if (ec) {
                                      self->producer_ = nullptr;
                                      return fail(ec, "write header");
                                  }
                                  self->doProduce();
                              });
}

// The producer runs on the worker pool (it may ask the database); no write is pending meanwhile,
// so the write timer is stopped until the piece is there.
template <class Stream>
void HttpConnection<Stream>::doProduce() {
    lowest().expires_never();
    net::post(context_.workers, [self = this->shared_from_this()] {
        self->piece_.clear();
        web::BodyPiece piece = web::BodyPiece::Failed;
        try {
            piece = self->producer_(self->piece_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "http stream: producer failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "http stream: producer failed: unknown exception\n");
        }
        net::post(self->stream_.get_executor(), [self, piece] { self->onProduced(piece); });
    });
}

template <class Stream>
void HttpConnection<Stream>::onProduced(web::BodyPiece piece) {
    if (piece == web::BodyPiece::Failed) {
        // The head promised a whole body: closing without its end tells the client it is not.
        producer_ = nullptr;
        keepAlive_ = false;
        return doClose();
    }
    bool last = piece == web::BodyPiece::Last;
    if (piece_.empty()) return last ? doFinishStream() : doProduce();  // an empty chunk would end the body
    doWritePiece(last);
}

template <class Stream>
void HttpConnection<Stream>::doWritePiece(bool last) {
    auto written = [self = this->shared_from_this(), last](beast::error_code ec, std::size_t) {
        if (ec) {
            // The client went away: the producer is dropped and makes nothing more.
            self->producer_ = nullptr;
            return fail(ec, "write piece");
        }
        if (last) return self->doFinishStream();
        self->doProduce();
    };
    lowest().expires_after(context_.options.stalledWriteTimeout);
    if (chunked_) return net::async_write(stream_, bhttp::make_chunk(net::buffer(piece_)), std::move(written));
    net::async_write(stream_, net::buffer(piece_), std::move(written));
}

template <class Stream>
void HttpConnection<Stream>::doFinishStream() {
    producer_ = nullptr;
    piece_.clear();
    piece_.shrink_to_fit();
    if (!chunked_) return onWrite({}, true);
    lowest().expires_after(context_.options.stalledWriteTimeout);
    net::async_write(stream_, bhttp::make_chunk_last(),
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                         self->onWrite(ec, !self->keepAlive_);
                     });
}

template <class Stream>
void HttpConnection<Stream>::answerAndClose(unsigned status, const char* text) {
    keepAlive_ = false;
    lingerOnClose_ = true;
    auto res = std::make_shared<web::Response>();
    res->text(static_cast<int>(status), text);
    doWrite(res);
}

template <class Stream>
void HttpConnection<Stream>::doClose() {
    if constexpr (kTls) {
        // close_notify, then the socket, whether or not the peer answers in time.
        lingerOnClose_ = false;
        lowest().expires_after(kTlsShutdownTime);
        stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->lowest().close(); });
    } else {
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
}

template <class Stream>
void HttpConnection<Stream>::doDrain() {
    chunk_.resize(kFileChunkSize);
    stream_.async_read_some(net::buffer(chunk_.data(), chunk_.size()),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                if (ec) return self->lowest().close();
                                self->doDrain();
                            });
}

template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;

}  // namespace vakor::http
