#include "http_transport.hpp"

#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/http_json.hpp"

#include <fmt/format.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Workers that take tasks from a bounded queue: a task is refused, not queued, once every worker is
// busy and the queue is full.
class WorkerPool {
public:
    using Task = std::function<void()>;

    WorkerPool(std::size_t workers, std::size_t maxQueued) : capacity_(workers + maxQueued) {
        for (std::size_t i = 0; i < workers; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    [[nodiscard]] bool trySubmit(Task task) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_ || tasks_.size() + busy_ >= capacity_) return false;
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
        return true;
    }

    // Waits for the running tasks; queued ones are dropped.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
        const std::lock_guard lock(mutex_);
        tasks_.clear();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            ++busy_;
            lock.unlock();
            task();
            task = nullptr;  // what it holds goes before the next task is taken
            lock.lock();
            --busy_;
        }
    }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

using Parser = http::request_parser<http::string_body>;

// A request that would carry a body without saying how long it is: without the server's 411, its
// body would be read as the connection's next request.
bool lacksBodyLength(const Parser& parser) {
    const auto& header = parser.get();
    const http::verb method = header.method();
    const bool takesBody = method == http::verb::post || method == http::verb::put || method == http::verb::patch;
    return takesBody && !parser.content_length() && !parser.chunked();
}

Request requestOf(Parser& parser) {
    auto& message = parser.get();
    Request request;
    request.method = std::string(message.method_string());
    setTarget(request, std::string(message.target()));
    for (const auto& field : message) {
        request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    return request;
}

// Statuses whose reply never has a body nor a Content-Length.
bool hasNoBody(int status) { return status < 200 || status == 204 || status == 304; }

// Why the server refuses a request it reads; recorded when the header was read whole.
struct Refusal {
    int status;
    std::string message;
    bool recorded;
};

// For a read that failed other than by the client leaving or a time-out.
Refusal refusalOf(beast::error_code error, const ServerLimits& limits) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
        return {431, fmt::format("request header over the limit of {} bytes", limits.maxHeaderBytes), false};
    }
    if (error == http::error::body_limit) {
        return {413, fmt::format("request body over the limit of {} bytes", limits.maxBodyBytes), true};
    }
    return {400, "HTTP 400", false};
}

// The header's size as written "METHOD TARGET HTTP/1.1", then "Name: value" lines, then the empty
// line, each line ending in CRLF. The parser's own limit, which it also applies, is a few bytes loose.
std::size_t headerBytes(const http::request_header<>& header) {
    constexpr std::string_view kRequestLineRest = "  HTTP/1.1\r\n";  // two spaces, version, CRLF
    constexpr std::string_view kFieldRest = ": \r\n";
    constexpr std::string_view kEnd = "\r\n";
    std::size_t bytes = header.method_string().size() + header.target().size() + kRequestLineRest.size() + kEnd.size();
    for (const auto& field : header) {
        bytes += field.name_string().size() + field.value().size() + kFieldRest.size();
    }
    return bytes;
}

// For a request whose header is read.
std::optional<Refusal> refusalOfHeader(const Parser& parser, const ServerLimits& limits) {
    const auto& header = parser.get();
    if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) > limits.maxHeaderFields) {
        return Refusal{431, fmt::format("request header over the limit of {} fields", limits.maxHeaderFields), false};
    }
    if (headerBytes(header) > limits.maxHeaderBytes) {
        return Refusal{431, fmt::format("request header over the limit of {} bytes", limits.maxHeaderBytes), false};
    }
    if (lacksBodyLength(parser)) {
        return Refusal{411, "a request body needs a Content-Length header or chunked encoding", true};
    }
    return std::nullopt;
}

void limit(Parser& parser, const ServerLimits& limits) {
    parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
    parser.body_limit(limits.maxBodyBytes);
}

// The reply as it goes out: one over the limit becomes a 500.
void capReply(const Request& request, Response& response, const ServerLimits& limits) {
    if (response.body.size() <= limits.maxReplyBytes) return;
    response = Response();
    sendJson(response, 500, errorBody(fmt::format("reply over the limit of {} bytes", limits.maxReplyBytes)));
    allowOrigin(request, response);
}

Response refusalReply(const Refusal& refusal, const Request* request, RequestLog& log) {
    Response response;
    sendJson(response, refusal.status, errorBody(refusal.message));
    if (request) {
        log.record(recordOf(*request));
        allowOrigin(*request, response);
    }
    return response;
}

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

struct HttpTransport::Impl {
    class Session;

    Impl(const ServerLimits& serverLimits, const Router& serverRouter, RequestLog& serverLog)
        : limits(serverLimits),
          router(serverRouter),
          log(serverLog),
          pool(std::max<std::size_t>(serverLimits.workerThreads, 1), serverLimits.maxQueuedRequests) {}

    void acceptNext();
    void onAccepted(tcp::socket socket);
    void forget(Session& session);
    [[nodiscard]] bool closeOldestIdle();

    const ServerLimits& limits;
    const Router& router;
    RequestLog& log;
    // Only on the network thread: the open connections in the order they connected. Before io,
    // whose handlers hold the sessions that leave this list when they go.
    std::list<Session*> sessions;
    bool acceptPaused = false;
    bool stopped = false;
    asio::io_context io{1};
    // The network thread runs until stop(), even while no operation is pending: a paused accept with
    // every request on a worker leaves none, and the workers' replies are handed back to it.
    asio::executor_work_guard<asio::io_context::executor_type> running{io.get_executor()};
    tcp::acceptor acceptor{io};
    std::thread network;
    WorkerPool pool;  // after io, so the sessions its tasks hold go first
};

// One connection: reads a request, hands it to the pool, writes the reply, and again while the
// client keeps the connection alive. Runs on the network thread but for the router's call.
class HttpTransport::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(Impl& owner, tcp::socket socket) : owner_(owner), stream_(std::move(socket)) {
        buffer_.max_size(owner.limits.maxHeaderBytes + kReadChunk);
    }
    ~Session() { owner_.forget(*this); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        readRequest();
    }

    // Waiting for the first byte of its next request.
    bool idle() const { return idle_; }

    // Its place in the owner's sessions; sessions.end() once it has left them.
    std::list<Session*>::iterator listed;

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

private:
    static constexpr std::size_t kReadChunk = 8192;

    void readRequest() {
        parser_.emplace();
        limit(*parser_, owner_.limits);
        parser_->eager(true);
        headerChecked_ = false;
        idle_ = buffer_.size() == 0;
        if (idle_) {
            readSome();
        } else {
            requestDeadline_ = Clock::now() + owner_.limits.requestTimeout;
            parseBuffered();
        }
    }

    // One read from the socket, under the idle time-out before a request's first byte, else under
    // the read time-out and the request's deadline, whichever comes first. The socket is read here
    // and not through Beast's read, which would wait for a whole header under one expiry.
    void readSome() {
        const std::size_t room = std::min(kReadChunk, buffer_.max_size() - buffer_.size());
        if (room == 0) {
            refuse(refusalOf(http::error::buffer_overflow, owner_.limits));
            return;
        }
        const Clock::time_point now = Clock::now();
        stream_.expires_at(idle_ ? now + owner_.limits.idleTimeout
                                 : std::min(requestDeadline_, now + owner_.limits.readTimeout));
        stream_.async_read_some(
            buffer_.prepare(room),
            [self = shared_from_this()](beast::error_code error, std::size_t bytes) { self->onRead(error, bytes); });
    }

    void onRead(beast::error_code error, std::size_t bytes) {
        if (error) return;  // the client left, was too slow, or was closed to make room
        buffer_.commit(bytes);
        if (idle_) {
            idle_ = false;
            requestDeadline_ = Clock::now() + owner_.limits.requestTimeout;
        }
        parseBuffered();
    }

    // Parses what has arrived; refuses, serves, or reads on.
    void parseBuffered() {
        while (buffer_.size() > 0 && !parser_->is_done()) {
            beast::error_code error;
            const std::size_t used = parser_->put(buffer_.data(), error);
            buffer_.consume(used);
            if (error == http::error::need_more) break;
            if (error) {
                refuse(refusalOf(error, owner_.limits));
                return;
            }
            if (parser_->is_header_done() && !headerChecked_) {
                headerChecked_ = true;
                if (!checkHeader()) return;
            }
            if (used == 0) break;
        }
        if (parser_->is_done()) {
            serve();
        } else {
            readSome();
        }
    }

    // Refuses what the header alone shows is not served; false when it refused.
    bool checkHeader() {
        if (const std::optional<Refusal> refusal = refusalOfHeader(*parser_, owner_.limits)) {
            refuse(*refusal);
            return false;
        }
        const auto& header = parser_->get();
        if (!parser_->is_done() && equalsIgnoringCase(header[http::field::expect], "100-continue")) {
            stream_.expires_after(owner_.limits.writeTimeout);
            asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](beast::error_code error, std::size_t) {
                                  if (!error) self->parseBuffered();
                              });
            return false;
        }
        return true;
    }

    // Hands the request to a worker; with every worker busy and the queue full, 503 at once.
    void serve() {
        const bool keepAlive = parser_->keep_alive();
        const unsigned version = parser_->get().version();
        const auto request = std::make_shared<Request>(requestOf(*parser_));
        const bool head = request->method == "HEAD";
        stream_.expires_never();  // no time-out may close the socket while a worker writes to it
        auto task = [self = shared_from_this(), request, keepAlive, version, head]() mutable {
            Response response;
            self->owner_.router.dispatch(*request, response);
            capReply(*request, response, self->owner_.limits);
            send(std::move(self), serialized(std::move(response), keepAlive, version, head), keepAlive);
        };
        if (owner_.pool.trySubmit(std::move(task))) return;
        owner_.log.record(recordOf(*request));
        Response response;
        sendJson(response, 503, errorBody("server busy, try again"));
        response.set_header("Retry-After", "1");
        allowOrigin(*request, response);
        send(shared_from_this(), serialized(std::move(response), keepAlive, version, head), keepAlive);
    }

    // What is left of the request is not read: the connection closes after the reply.
    void refuse(const Refusal& refusal) {
        std::optional<Request> request;
        if (refusal.recorded) request = requestOf(*parser_);
        send(shared_from_this(),
             serialized(refusalReply(refusal, request ? &*request : nullptr, owner_.log), false, 11, false), false);
    }

    static std::string serialized(Response response, bool keepAlive, unsigned version, bool head) {
        http::response<http::string_body> reply(static_cast<http::status>(response.status), version);
        for (const auto& [name, value] : response.headers) {
            reply.insert(name, value);
        }
        if (!hasNoBody(response.status)) {
            reply.content_length(response.body.size());
            if (!head) reply.body() = std::move(response.body);
        }
        reply.keep_alive(keepAlive);
        std::ostringstream wire;
        wire << reply;
        return std::move(wire).str();
    }

    // Sends what the socket takes at once from the calling thread, a worker's or the network
    // thread, while no operation of the session is pending; the rest goes out on the network
    // thread under the write deadline. A reply thus reaches its client without waiting for the
    // network thread, and a client that doesn't read holds no worker.
    static void send(std::shared_ptr<Session> self, std::string wire, bool keepAlive) {
        const ssize_t sent =
            ::send(self->stream_.socket().native_handle(), wire.data(), wire.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        const bool failed = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        wire.erase(0, sent > 0 ? static_cast<std::size_t>(sent) : 0);
        auto executor = self->stream_.get_executor();
        asio::post(executor, [self = std::move(self), rest = std::move(wire), keepAlive, failed]() mutable {
            if (failed) {
                self->close();
            } else {
                self->finishWrite(std::move(rest), keepAlive);
            }
        });
    }

    void finishWrite(std::string rest, bool keepAlive) {
        if (rest.empty()) {
            afterWrite(keepAlive);
            return;
        }
        unsent_ = std::move(rest);
        stream_.expires_after(owner_.limits.writeTimeout);
        asio::async_write(stream_, asio::buffer(unsent_),
                          [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                              self->unsent_.clear();
                              if (!error) self->afterWrite(keepAlive);
                          });
    }

    void afterWrite(bool keepAlive) {
        if (keepAlive) {
            readRequest();
        } else {
            drainThenClose();
        }
    }

    // Closing with unread bytes from the client would reset the connection, and the client could
    // lose the reply: the sending side closes first, what still comes is read and dropped for at
    // most one read time-out.
    void drainThenClose() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(owner_.limits.readTimeout);
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(scratch_),
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    if (!error) self->drain();
                                });
    }

    Impl& owner_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::string unsent_;
    std::array<char, 4096> scratch_{};
    Clock::time_point requestDeadline_{};
    bool idle_ = true;
    bool headerChecked_ = false;
};

void HttpTransport::Impl::acceptNext() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!error) onAccepted(std::move(socket));
        // Out of descriptors, or at the limit with every connection mid-request: new clients wait in
        // the listen backlog until a connection leaves.
        const bool full = sessions.size() >= limits.maxConnections && !closeOldestIdle();
        if ((error || full) && !sessions.empty()) {
            acceptPaused = true;
            return;
        }
        acceptNext();
    });
}

void HttpTransport::Impl::onAccepted(tcp::socket socket) {
    auto session = std::make_shared<Session>(*this, std::move(socket));
    session->listed = sessions.insert(sessions.end(), session.get());
    session->start();
}

bool HttpTransport::Impl::closeOldestIdle() {
    // Never the connection just accepted: it has had no time to send its request yet.
    const auto newest = sessions.empty() ? sessions.end() : std::prev(sessions.end());
    const auto oldest = std::find_if(sessions.begin(), newest, [](const Session* s) { return s->idle(); });
    if (oldest == newest) return false;
    Session* session = *oldest;
    sessions.erase(oldest);
    session->listed = sessions.end();
    session->close();
    return true;
}

void HttpTransport::Impl::forget(Session& session) {
    if (session.listed != sessions.end()) sessions.erase(session.listed);
    if (acceptPaused && !stopped && sessions.size() < limits.maxConnections) {
        acceptPaused = false;
        acceptNext();
    }
}

std::optional<Response> answerBytes(std::string_view bytes, const ServerLimits& limits,
                                    const std::function<void(Request&, Response&)>& route, RequestLog& log) {
    Parser parser;
    limit(parser, limits);
    parser.eager(true);
    bool headerChecked = false;
    while (!parser.is_done()) {
        beast::error_code error;
        const std::size_t used = parser.put(asio::buffer(bytes.data(), bytes.size()), error);
        bytes.remove_prefix(used);
        if (error == http::error::need_more || (!error && used == 0)) return std::nullopt;  // ends mid-request
        if (error) return refusalReply(refusalOf(error, limits), nullptr, log);
        if (parser.is_header_done() && !headerChecked) {
            headerChecked = true;
            if (const std::optional<Refusal> refusal = refusalOfHeader(parser, limits)) {
                std::optional<Request> request;
                if (refusal->recorded) request = requestOf(parser);
                return refusalReply(*refusal, request ? &*request : nullptr, log);
            }
        }
    }
    Request request = requestOf(parser);
    Response response;
    route(request, response);
    capReply(request, response, limits);
    return response;
}

HttpTransport::HttpTransport(const ServerLimits& limits, const Router& router, RequestLog& log)
    : impl_(std::make_unique<Impl>(limits, router, log)) {}

HttpTransport::~HttpTransport() { stop(); }

int HttpTransport::listen(int port) {
    beast::error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address(kLoopbackHost), static_cast<unsigned short>(port));
    auto& acceptor = impl_->acceptor;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server share a busy port and split the
    // requests with it, where a port in use must make start() fail.
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        throw std::runtime_error(fmt::format("cannot listen on {}:{}: {}", kLoopbackHost, port, error.message()));
    }
    impl_->acceptNext();
    impl_->network = std::thread([impl = impl_.get()] { impl->io.run(); });
    return acceptor.local_endpoint().port();
}

void HttpTransport::stop() {
    Impl& impl = *impl_;
    if (impl.stopped) return;
    impl.io.stop();
    if (impl.network.joinable()) impl.network.join();
    impl.stopped = true;  // once the network thread, which reads it, is gone
    impl.pool.stop();
    // No thread runs the sessions now; their handlers go with io.
    beast::error_code ignored;
    impl.acceptor.close(ignored);
    for (Impl::Session* session : impl.sessions) {
        session->close();
    }
}

}  // namespace devserver
