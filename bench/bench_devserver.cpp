// The dev server under load, on loopback: requests on one kept-alive connection, and how long a
// new client waits for its reply while 200 slow clients dribble their headers, 400 connections
// sit idle and one client floods header lines; with the process's RSS growth and thread count.

#include "tools/devserver/dev_server.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class PingModule : public devserver::RouteModule {
public:
    void mount(devserver::Routes& routes) override {
        routes.get("/ping", [](const devserver::Request&, devserver::Response& response) {
            response.set_content("pong", "text/plain");
        });
    }
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, devserver::DevServer::kHost, &address.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one reply whose body is "pong"; false when the connection ends first.
bool readPong(int fd) {
    std::string received;
    char buffer[512];
    while (received.find("pong") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

const std::string kPing = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::size_t statusValue(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stoul(line.substr(std::string(key).size()));
    }
    return 0;
}

void BM_KeptAliveRequests(benchmark::State& state) {
    devserver::DevServer server;
    server.mount(std::make_unique<PingModule>());
    server.start();
    int fd = connectTo(server.port());
    std::size_t reconnects = 0;
    for (auto _ : state) {
        // A server that ends kept-alive connections after some requests is reconnected to, counted.
        while (!sendAll(fd, kPing) || !readPong(fd)) {
            ::close(fd);
            fd = connectTo(server.port());
            ++reconnects;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
    state.counters["reconnects"] = static_cast<double>(reconnects);
}
BENCHMARK(BM_KeptAliveRequests)->UseRealTime();

// Bad clients on their own thread, each reconnecting when the server drops it.
class BadClients {
public:
    BadClients(int port, int slow, int idle) : port_(port), slow_(slow, -1), idle_(idle, -1) {
        thread_ = std::thread([this] { run(); });
        flood_ = std::thread([this] { flood(); });
    }
    ~BadClients() {
        done_ = true;
        thread_.join();
        flood_.join();
        for (const int fd : slow_) ::close(fd);
        for (const int fd : idle_) ::close(fd);
    }
    BadClients(const BadClients&) = delete;
    BadClients& operator=(const BadClients&) = delete;

private:
    void run() {
        while (!done_) {
            for (int& fd : idle_) {
                if (fd < 0) fd = connectTo(port_);
            }
            for (int& fd : slow_) {
                if (fd < 0) {
                    fd = connectTo(port_);
                    if (fd >= 0 && !sendAll(fd, "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n")) reset(fd);
                } else if (!sendAll(fd, "X-Slow: 1\r\n")) {
                    reset(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    void flood() {
        const std::string line = "X-Flood: " + std::string(1000, 'f') + "\r\n";
        std::string lines;
        for (int i = 0; i < 64; ++i) lines += line;
        int fd = -1;
        while (!done_) {
            if (fd < 0) {
                fd = connectTo(port_);
                if (fd >= 0) sendAll(fd, "GET /ping HTTP/1.1\r\n");
                continue;
            }
            if (::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL) <= 0) reset(fd);
        }
        if (fd >= 0) ::close(fd);
    }
    static void reset(int& fd) {
        ::close(fd);
        fd = -1;
    }

    const int port_;
    std::vector<int> slow_;
    std::vector<int> idle_;
    std::atomic<bool> done_{false};
    std::thread thread_;
    std::thread flood_;
};

void BM_NewClientAmongBadOnes(benchmark::State& state) {
    devserver::DevServer server;
    server.mount(std::make_unique<PingModule>());
    server.start();
    const std::size_t rssBefore = statusValue("VmRSS:");
    std::size_t threads = 0;
    std::size_t failed = 0;
    {
        BadClients bad(server.port(), 200, 400);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (auto _ : state) {
            const int fd = connectTo(server.port());
            if (fd < 0 || !sendAll(fd, kPing) || !readPong(fd)) ++failed;
            if (fd >= 0) ::close(fd);
            state.PauseTiming();
            threads = std::max(threads, statusValue("Threads:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            state.ResumeTiming();
        }
        state.counters["rss_growth_MB"] = static_cast<double>(statusValue("VmRSS:") - rssBefore) / 1024.0;
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_NewClientAmongBadOnes)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
