#include "devserver/dev_server.hpp"

#include "devserver/http_json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <sys/socket.h>

namespace devserver {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// httplib reads the body of such a request until the client closes the connection.
bool lacksBodyLength(const httplib::Request& request) {
    const bool takesBody = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    return takesBody && !request.has_header("Content-Length") &&
           !equalsIgnoringCase(request.get_header_value("Transfer-Encoding"), "chunked");
}

}  // namespace

DevServer::DevServer(ServerLimits limits) : limits_(limits), log_(limits.log) {
    // httplib's default adds SO_REUSEPORT, which lets a second server share a busy port and
    // split the requests with it; a port in use must make start() fail instead.
    server_.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Replies go out at once: with Nagle's wait and a client's delayed acknowledgement, every
    // request on a kept-alive connection took some 40 ms more.
    server_.set_tcp_nodelay(true);
    applyLimits();
    routeToRouter();
}

void DevServer::applyLimits() {
    server_.set_payload_max_length(limits_.maxBodyBytes);
    server_.set_read_timeout(limits_.readTimeout);
    server_.set_write_timeout(limits_.writeTimeout);
    server_.set_keep_alive_timeout(limits_.idleTimeout.count());
    const std::size_t workers = std::max<std::size_t>(limits_.workerThreads, 1);
    server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server_.set_pre_routing_handler([&log = log_](const httplib::Request& request, httplib::Response& response) {
        if (!lacksBodyLength(request)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        log.record(recordOf(request));
        sendJson(response, 411, errorBody("a request body needs a Content-Length header or chunked encoding"));
        response.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    // What httplib refuses by itself (a request it can't parse, a target too long) gets an
    // error body like every other refusal.
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            sendJson(response, response.status, errorBody(fmt::format("HTTP {}", response.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
}

// httplib matches every path here; the router matches the modules' routes, once the body is read
// for the methods that carry one.
void DevServer::routeToRouter() {
    const auto withoutBody = [this](const httplib::Request& request, httplib::Response& response) {
        httplib::Request routed = request;
        router_.dispatch(routed, response);
    };
    server_.Get(".*", withoutBody);  // HEAD as well
    server_.Options(".*", withoutBody);
    server_.Post(".*", readingBody());
    server_.Put(".*", readingBody());
    server_.Patch(".*", readingBody());
    server_.Delete(".*", readingBody());
}

// httplib caps only a body that states its Content-Length (it skips the body and sets 413);
// a chunked one it would read whole, so the body is read here and counted as it comes.
httplib::Server::HandlerWithContentReader DevServer::readingBody() {
    return [this, limit = limits_.maxBodyBytes](const httplib::Request& request, httplib::Response& response,
                                                const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        const auto append = [&](const char* data, std::size_t size) {
            if (size > limit - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        };
        // A multipart body is read as its parts' contents, one after the other.
        const bool complete = request.is_multipart_form_data()
                                  ? reader([](const httplib::MultipartFormData&) { return true; }, append)
                                  : reader(append);
        if (complete) {
            httplib::Request withBody = request;
            withBody.body = std::move(body);
            router_.dispatch(withBody, response);
            return;
        }
        RecordedRequest record = recordOf(request);
        record.body = std::move(body);
        log_.record(std::move(record));
        if (tooLarge || response.status == 413) {
            sendJson(response, 413, errorBody(fmt::format("request body over the limit of {} bytes", limit)));
        } else {
            sendJson(response, 400, errorBody("request body could not be read"));
        }
        // What is left of the body is not read; the connection can't carry another request.
        response.set_header("Connection", "close");
    };
}

DevServer::~DevServer() { stop(); }

void DevServer::requireNotStarted(const char* operation) const {
    if (started_) {
        throw std::logic_error(fmt::format("DevServer::{} after start()", operation));
    }
}

RouteModule& DevServer::mount(std::unique_ptr<RouteModule> module) {
    requireNotStarted("mount");
    Routes routes(router_, address_);
    module->mount(routes);
    modules_.push_back(std::move(module));
    return *modules_.back();
}

void DevServer::setRequestObserver(RequestLog::Observer observer) {
    requireNotStarted("setRequestObserver");
    log_.setObserver(std::move(observer));
}

void DevServer::start(int port) {
    requireNotStarted("start");
    started_ = true;
    const int bound = port == 0 ? server_.bind_to_any_port(kHost) : (server_.bind_to_port(kHost, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error(fmt::format("cannot listen on {}:{}", kHost, port));
    }
    address_.setPort(bound);
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        servingDone_ = true;
    });
    // The socket already queues connections; waiting for the accept loop makes a stop()
    // right after start() reliable (httplib ignores a stop before its loop runs).
    while (!server_.is_running() && !servingDone_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DevServer::stop() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

}  // namespace devserver
