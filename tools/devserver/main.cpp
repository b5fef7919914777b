// adkit-devserver: the ad kit's local ad service, bidder and native ad network on 127.0.0.1, for
// development and tests.
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/server_config.hpp"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include <pthread.h>

namespace {

constexpr int kDefaultPort = 8765;

// Blocks SIGINT and SIGTERM in this thread and in every thread started after it, so the
// main thread can wait for them with sigwait instead of handling them asynchronously.
sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

void printRequest(const devserver::RecordedRequest& request) {
    fmt::print("{} {} {}\n", request.method, request.target, request.body);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The ad kit's local ad service, bidder and native ad network, on 127.0.0.1 only."};
    std::string configPath;
    int port = kDefaultPort;
    bool logRequests = false;
    app.add_option("--config", configPath, "JSON configuration file (tools/devserver/README.md)")->required();
    app.add_option("--port", port, "Port on 127.0.0.1; 0 picks a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_flag("--log-requests", logRequests, "Print every request (method, target, body) to standard output");
    CLI11_PARSE(app, argc, argv);

    try {
        devserver::ServerConfig config = devserver::ServerConfig::load(configPath);
        const sigset_t stopSignals = blockStopSignals();
        devserver::DevServer server;
        const devserver::NativeNetwork& network = devserver::mountServices(server, std::move(config));
        if (logRequests) {
            server.setRequestObserver(printRequest);
        }
        server.start(port);
        fmt::print("adkit-devserver listening on {}\n", server.baseUrl());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
        fmt::print("{}", network.summary());
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        fmt::print(stderr, "adkit-devserver: {}\n", error.what());
        return 1;
    }
}
