#include "kit_test_support.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/ad_service_config.hpp"

namespace kit_test {

void HeldReplies::hold() {
    std::unique_lock lock(mutex_);
    ++seen_;
    released_.wait(lock, [this] { return open_; });
}

void HeldReplies::release() {
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    released_.notify_all();
}

int HeldReplies::seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
}

std::unique_ptr<devserver::DevServer> startServer(std::function<void(devserver::Routes&)> mountRoutes) {
    auto server = std::make_unique<devserver::DevServer>();
    server->mount(std::make_unique<ScriptedRoutes>(std::move(mountRoutes)));
    server->start();
    return server;
}

std::unique_ptr<devserver::DevServer> startAdService(std::string_view configJson) {
    auto server = std::make_unique<devserver::DevServer>();
    server->mount(std::make_unique<devserver::AdService>(
        devserver::AdServiceConfig::fromJson(devserver::ordered_json::parse(configJson))));
    server->start();
    return server;
}

std::string unreachableBaseUrl() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe >= 0) ::close(probe);
    if (!bound) throw std::runtime_error("no free loopback port");
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

EngineRun::EngineRun() {
    subscription_ =
        engine_.log().subscribe([this](const std::string& message, const std::string&, engine::LogType type) {
            lines_.push_back({message, type});
        });
    host_ = &engine_.createObject("Host").addComponent<Host>();
}

std::vector<std::string> EngineRun::messages() const {
    std::vector<std::string> out;
    for (const LogLine& line : lines_) out.push_back(line.message);
    return out;
}

int EngineRun::countStartingWith(std::string_view prefix) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& line) { return line.message.starts_with(prefix); }));
}

bool EngineRun::stepUntil(const std::function<bool()>& condition) {
    for (int frame = 0; frame < 20'000 && !condition(); ++frame) {
        engine_.step(1 / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

void EngineRun::stepFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        engine_.step(1 / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kit_test
