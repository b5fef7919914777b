#include "devserver/dev_server.hpp"

#include "devserver/http_json.hpp"

#include <fmt/format.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include <sys/socket.h>

namespace devserver {

DevServer::DevServer() {
    // httplib's default adds SO_REUSEPORT, which lets a second server share a busy port and
    // split the requests with it; a port in use must make start() fail instead.
    server_.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
}

DevServer::~DevServer() { stop(); }

void DevServer::requireNotStarted(const char* operation) const {
    if (started_) {
        throw std::logic_error(fmt::format("DevServer::{} after start()", operation));
    }
}

RouteModule& DevServer::mount(std::unique_ptr<RouteModule> module) {
    requireNotStarted("mount");
    Routes routes(server_, log_);
    module->mount(routes);
    modules_.push_back(std::move(module));
    return *modules_.back();
}

void DevServer::setRequestObserver(RequestLog::Observer observer) {
    requireNotStarted("setRequestObserver");
    log_.setObserver(std::move(observer));
}

// Registered last, so they only see what no module matched.
void DevServer::mountFallbacks() {
    Routes routes(server_, log_);
    routes.any(".*", [](const httplib::Request& request, httplib::Response& response) {
        sendJson(response, 404, errorBody(fmt::format("no route for {} {}", request.method, request.path)));
    });
}

void DevServer::start(int port) {
    requireNotStarted("start");
    started_ = true;
    mountFallbacks();
    const int bound = port == 0 ? server_.bind_to_any_port(kHost) : (server_.bind_to_port(kHost, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error(fmt::format("cannot listen on {}:{}", kHost, port));
    }
    port_ = bound;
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

std::string DevServer::baseUrl() const { return fmt::format("http://{}:{}", kHost, port_); }

}  // namespace devserver
