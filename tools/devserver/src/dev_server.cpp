#include "tools/devserver/dev_server.hpp"

#include "http_transport.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

namespace devserver {

DevServer::DevServer(ServerLimits limits) : limits_(limits), log_(limits.log) {}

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
    transport_ = std::make_unique<HttpTransport>(limits_, router_, log_);
    address_.setPort(transport_->listen(port));
}

void DevServer::stop() {
    if (transport_) {
        transport_->stop();
    }
}

}  // namespace devserver
