/*
 * Runs the local HTTP server that the tests send their requests to. The constructor adds the
 * routes, binds a free port and only then starts the listening thread, so `url()` works as soon as
 * the object exists. Handlers run on the server's threads and share `Impl` with the test thread,
 * through atomic counters and two mutexes. The destructor first lets held `/slow` requests go,
 * then stops the server and joins its thread.
 */
#include "test_server.hpp"

#include "test_images.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine::http::test {

struct TestServer::Impl {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<int> slowSeen{0};
    std::atomic<int> countedSeen{0};
    std::mutex slowMutex;
    std::condition_variable slowReleased;
    // Guarded by `slowMutex` and not set back to false: after a release, later requests to `/slow`
    // are answered at once.
    bool released = false;
    mutable std::mutex targetMutex;
    std::string lastTarget;

    void holdSlowRequest() {
        // Counted before the wait, so a test can see that a request has arrived while it is still
        // being held.
        ++slowSeen;
        std::unique_lock lock(slowMutex);
        slowReleased.wait(lock, [this] { return released; });
    }

    void release() {
        {
            // The flag changes under the mutex so that a handler that has just found it false, but
            // is not yet waiting, cannot miss the notification.
            const std::lock_guard lock(slowMutex);
            released = true;
        }
        slowReleased.notify_all();
    }
};

namespace {

void addRoutes(httplib::Server& server) {
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("nothing here", "text/plain");
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    const auto inspect = [](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : req.headers) {
            // Headers may repeat, but a JSON object has one value per key, so the last one visited
            // under a name is kept.
            headers[name] = value;
        }
        const nlohmann::json seen{{"method", req.method}, {"headers", headers}, {"body", req.body}};
        res.set_content(seen.dump(), "application/json");
    };
    server.Get("/inspect", inspect);
    server.Post("/inspect", inspect);
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server.Get("/redirect-loop",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect-loop"); });
    server.Get("/redirect-to-file",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1000, 'x'), "text/plain");
    });
    server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(100, 'x');
            // One call writes the whole body, 10 × 100 = 1000 bytes, the same as `/big`.
            for (int i = 0; i < 10; ++i) {
                // A write fails once the client has closed the connection, as it may after
                // aborting over its body limit; returning false then ends the response.
                if (!sink.write(chunk.data(), chunk.size())) {
                    return false;
                }
            }
            // Marks the end of the body; with chunked encoding there is no length that would tell
            // the client.
            sink.done();
            return true;
        });
    });
    server.Get("/image.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(encodePng(patternImage(3, 2)), "image/png");
    });
    server.Get("/wide.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(encodePng(patternImage(64, 16)), "image/png");
    });
    // Four digits at most keep each number within 9999, so `stoi` cannot overflow.
    // `/pattern-64x16.png` gives the same picture as `/wide.png`.
    server.Get(R"(/pattern-(\d{1,4})x(\d{1,4})\.png)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(encodePng(patternImage(std::stoi(req.matches[1]), std::stoi(req.matches[2]))), "image/png");
    });
}

}  // namespace

TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
    addRoutes(impl_->server);
    // The handlers keep a plain pointer to `Impl`. It stays valid because `Impl` lives on the heap
    // and the destructor joins the server's thread before freeing it.
    impl_->server.Get("/slow", [impl = impl_.get()](const httplib::Request&, httplib::Response& res) {
        impl->holdSlowRequest();
        res.set_content("late", "text/plain");
    });
    impl_->server.Get("/counted", [impl = impl_.get()](const httplib::Request&, httplib::Response& res) {
        ++impl->countedSeen;
        res.set_content("counted", "text/plain");
    });
    // Paths are matched once decoded, so any byte may stand in them.
    impl_->server.Get(R"(/target[\s\S]*)", [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        {
            // The handler writes on a server thread while `lastTarget()` may read from the test's
            // thread, so both take this mutex.
            const std::lock_guard lock(impl->targetMutex);
            impl->lastTarget = req.target;
        }
        res.set_content(encodePng(patternImage(3, 2)), "image/png");
    });
    // One request per connection: an idle kept-alive connection would hold one of the server's
    // few threads for seconds, and tests open many connections at once.
    impl_->server.set_keep_alive_max_count(1);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists: the destructor does not run for a half-built object, and
    // destroying a running `std::thread` that was not joined would end the program.
    if (impl_->port <= 0) {
        throw std::runtime_error("test server could not bind to 127.0.0.1");
    }
    impl_->thread = std::thread([server = &impl_->server] { server->listen_after_bind(); });
}

TestServer::~TestServer() {
    // Has to come first: a handler still waiting in `/slow` would keep the server from finishing,
    // and the join below would not return.
    releaseSlowRequests();
    // stop() does nothing until the accept loop runs.
    for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->server.stop();
    impl_->thread.join();
}

std::string TestServer::url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, path);
}

int TestServer::slowRequestsSeen() const { return impl_->slowSeen.load(); }

void TestServer::releaseSlowRequests() { impl_->release(); }

int TestServer::countedRequestsSeen() const { return impl_->countedSeen.load(); }

std::string TestServer::lastTarget() const {
    // The lock is held while the string is copied, so the caller gets a copy that later requests
    // do not change.
    const std::lock_guard lock(impl_->targetMutex);
    return impl_->lastTarget;
}

// Asks the system for a port by binding to port 0, which `address{}` leaves in place, and reads
// back the number chosen. `listen` is not called, so connections to the port are refused.
int unusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The steps run in order and stop at the first failure. `getsockname` overwrites `address`
    // with the real port.
    const bool found = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // Closed before the throw below, so a failed bind does not leak the socket.
    if (probe >= 0) {
        ::close(probe);
    }
    if (!found) {
        throw std::runtime_error("no free loopback port");
    }
    // The port is stored in network byte order and callers need it in the host's.
    return ntohs(address.sin_port);
}

}  // namespace engine::http::test
