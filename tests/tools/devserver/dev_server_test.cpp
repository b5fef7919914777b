/*
 * Drives real DevServer instances over loopback and checks status, headers, body and the request
 * log. Well-formed traffic goes through httplib clients; raw sockets serve where exact bytes,
 * timing or the closing of a connection matter. Limits go in at construction and modules are
 * mounted before start(), since a started server refuses setup. A raw read ends when the server
 * closes the connection, so raw requests mostly carry Connection: close, and parseReply then takes
 * the first reply out of the collected bytes. Gate holds a worker inside a handler, which makes
 * the full-queue test independent of timing.
 */
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/http_json.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using devserver::DevServer;
using devserver::ordered_json;

// A module with one route per way a handler can end.
class ProbeModule : public devserver::RouteModule {
public:
    // Paths are patterns, and a handler reads the captured group from request.matches. The number
    // routes accept digits only, so /items/x matches nothing and ends as a 404 instead of reaching
    // std::stoi.
    void mount(devserver::Routes& routes) override {
        // parseJsonObject throws BadRequest on a body it refuses. The handler lets it through, so
        // the 400 the tests expect has to come from the server.
        routes.post("/echo", [](const devserver::Request& request, devserver::Response& response) {
            devserver::sendJson(response, 200, {{"echo", devserver::parseJsonObject(request.body)}});
        });
        routes.get("/items/([0-9]+)", [](const devserver::Request& request, devserver::Response& response) {
            devserver::sendJson(response, 200, {{"item", std::stoi(request.matches[1])}});
        });
        // Answers with the length the handler saw, so a test can tell a whole body from a cut one
        // without having the body sent back.
        routes.post("/size", [](const devserver::Request& request, devserver::Response& response) {
            devserver::sendJson(response, 200, {{"size", request.body.size()}});
        });
        // The reply body has exactly the length named in the path, for tests at the edge of the
        // reply limit: /bytes/100 gives 100 bytes.
        routes.get("/bytes/([0-9]+)", [](const devserver::Request& request, devserver::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'b'), "text/plain");
        });
        routes.get("/broken",
                   [](const devserver::Request&, devserver::Response&) { throw std::runtime_error("probe failure"); });
    }
};

// A route whose handler waits until the test opens the gate, so a test can keep workers busy.
class Gate {
public:
    // The arrival is counted under the same lock that guards open_, and the wait releases that
    // lock while it sleeps. A call made after open() finds open_ already true and returns at once.
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Arrivals are never subtracted, so this returns as soon as count calls have reached pass(),
    // even if some have already gone through.
    void waitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count; });
    }
    // The gate stays open for good. notify_all is needed because callers of pass() and of
    // waitForWaiting() sleep on the same condition variable with different predicates.
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// Holds only a reference to the gate, so the Gate has to outlive the server that owns this module;
// tests declare the gate first.
class GatedModule : public devserver::RouteModule {
public:
    explicit GatedModule(Gate& gate) : gate_(gate) {}
    void mount(devserver::Routes& routes) override {
        // The capture binds to the Gate itself and not to this, so the handler needs the gate to
        // be alive but not the module.
        routes.get("/gated", [&gate = gate_](const devserver::Request&, devserver::Response& response) {
            gate.pass();
            response.set_content("passed", "text/plain");
        });
    }

private:
    Gate& gate_;
};

// Limits can only be given to the constructor here, and mounting must precede start(), which makes
// mount() throw std::logic_error. Started without a port, the server picks a free one, so tests do
// not compete for a fixed number.
std::unique_ptr<DevServer> startProbeServer(const devserver::ServerLimits& limits = {}) {
    auto server = std::make_unique<DevServer>(limits);
    server->mount(std::make_unique<ProbeModule>());
    server->start();
    return server;
}

// A client that writes exactly the bytes it is given, on a plain loopback socket.
class RawConnection {
public:
    // A failed connect does not throw; it leaves connected() false, sends give up and readAll()
    // returns an empty string.
    explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        timeval wait{10, 0};  // a reply never takes this long; a hung server fails the test
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, DevServer::kHost, &address.sin_addr);
        // The kernel completes a loopback connect as soon as the socket fits in the listener's
        // backlog. A true connected() therefore does not mean that the server has accepted the
        // connection yet.
        connected_ = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { ::close(socket_); }
    // Not copyable, because two copies would close the same descriptor, and by the second close
    // the number may belong to another socket.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return socket_; }
    void send(const std::string& bytes) {
        // ::send may take only part of the bytes, so the loop goes on from where the last call
        // stopped. It gives up quietly on an error, since the server may refuse a request and
        // close before it has read everything; the test then judges the reply.
        for (std::size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the whole test process.
            const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Sends bytes one at a time, pause apart, until the server closes the connection or all are sent.
    void dribble(const std::string& bytes, std::chrono::milliseconds pause) {
        for (const char byte : bytes) {
            // A failed send is how the closing by the server shows up here. It may come a byte or
            // more late, because the first write after the peer has closed can still succeed.
            if (::send(socket_, &byte, 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(pause);
        }
    }
    // Everything the server sends until it closes the connection.
    std::string readAll() {
        std::string received;
        char buffer[4096];
        // recv gives 0 when the server closes and -1 on a reset or after the ten second timeout.
        // Both end the loop, and what arrived before is still returned. A request that leaves the
        // connection open would make this wait until the server or the timeout ends it.
        for (ssize_t n; (n = ::recv(socket_, buffer, sizeof(buffer), 0)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    }

private:
    int socket_;
    bool connected_ = false;
};

// A status of 0 means that no complete reply was found; the keep-alive test uses it to end its
// loop.
struct RawReply {
    int status = 0;
    std::string contentType;
    std::string body;
};

// The first reply in what the server sent.
RawReply parseReply(const std::string& bytes) {
    RawReply reply;
    const std::size_t headersEnd = bytes.find("\r\n\r\n");
    // Anything that does not start with an HTTP/1.1 status line, or whose header has no closing
    // empty line, yields the default reply with status 0. That includes the empty string of a
    // connection closed without an answer.
    if (bytes.rfind("HTTP/1.1 ", 0) != 0 || headersEnd == std::string::npos) return reply;
    // "HTTP/1.1 " is 9 characters long, so in "HTTP/1.1 200 OK" the code is the three characters
    // from index 9.
    reply.status = std::stoi(bytes.substr(9, 3));
    const std::string headers = bytes.substr(0, headersEnd);
    std::size_t length = 0;
    // at stands on the line break before the line being read, so the status line is skipped. The
    // last header has no break after it: find gives npos, and substr clips the huge count to the
    // end of the text.
    for (std::size_t at = headers.find("\r\n"); at != std::string::npos; at = headers.find("\r\n", at + 2)) {
        const std::string line = headers.substr(at + 2, headers.find("\r\n", at + 2) - at - 2);
        // Names are compared with exactly this spelling and one space after the colon. The offsets
        // 14 and 16 are the lengths of the two prefixes.
        if (line.rfind("Content-Type: ", 0) == 0) reply.contentType = line.substr(14);
        if (line.rfind("Content-Length: ", 0) == 0) length = std::stoul(line.substr(16));
    }
    // The body starts after the four bytes of the empty line and runs for Content-Length bytes,
    // leaving later replies on the same connection out. Without that header the body is empty.
    reply.body = bytes.substr(headersEnd + 4, length);
    return reply;
}

// Builds a POST whose body length is not announced: each chunk carries its own size, and a chunk
// of size zero ends the body. The body totals chunks * chunkBytes, framing not included.
std::string chunkedPost(const std::string& path, std::size_t chunks, std::size_t chunkBytes) {
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t i = 0; i < chunks; ++i) {
        // Chunk sizes are written in hexadecimal, so 1000 bytes go out as "3e8", a line break, the
        // data and another line break.
        request += fmt::format("{:x}\r\n{}\r\n", chunkBytes, std::string(chunkBytes, 'x'));
    }
    return request + "0\r\n\r\n";
}

TEST(DevServer, ListensOnAFreeLoopbackPort) {
    const auto server = startProbeServer();
    ASSERT_GT(server->port(), 0);
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()));

    httplib::Client client(server->baseUrl());
    const auto reply = client.Get("/items/42");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(ordered_json::parse(reply->body), (ordered_json{{"item", 42}}));
}

TEST(DevServer, StartsOnTheGivenPortAndRefusesABusyOne) {
    const auto first = startProbeServer();
    DevServer second;
    // The first server still holds the port, so the bind has to fail loudly instead of sharing the
    // port or moving to another one.
    EXPECT_THROW(second.start(first->port()), std::runtime_error);

    const int port = first->port();
    // stop() has to release the listening socket before it returns, or the third server could not
    // bind the same port right after.
    first->stop();
    DevServer third;
    third.start(port);
    EXPECT_EQ(third.port(), port);
    httplib::Client client(DevServer::kHost, port);
    // No module is mounted on the third server, so this path has no route. The result is true for
    // any HTTP reply, error statuses included, and the check is only that something answers on the
    // port.
    EXPECT_TRUE(client.Get("/items/3"));
}

TEST(DevServer, HandlerFailuresBecomeErrorReplies) {
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());

    const auto bad = client.Post("/echo", "{nope", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    const auto badBody = ordered_json::parse(bad->body);
    EXPECT_EQ(badBody["success"], false);
    EXPECT_NE(badBody["message"].get<std::string>().find("request body is not valid JSON"), std::string::npos);

    const auto broken = client.Get("/broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(ordered_json::parse(broken->body),
              (ordered_json{{"success", false}, {"message", "internal error: probe failure"}}));

    // Sent to the same server after a 400 and a 500, to show that a handler that throws does not
    // stop later requests from being served.
    const auto good = client.Post("/echo", R"({"a":1})", "application/json");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(ordered_json::parse(good->body), ordered_json::parse(R"({"echo":{"a":1}})"));
}

TEST(DevServer, DeeplyNestedBodiesAreBadRequests) {
    const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        devserver::parseJsonObject(deep);
        FAIL() << "accepted";
    } catch (const devserver::BadRequest& error) {
        EXPECT_EQ(std::string(error.what()), "request body is not valid JSON: JSON nested deeper than 256 levels");
    }
    // The enclosing object counts as a level too, so 255 arrays inside it reach exactly the 256
    // allowed. The size of 1 is the single key "a".
    EXPECT_EQ(devserver::parseJsonObject(R"({"a":)" + std::string(255, '[') + std::string(255, ']') + "}").size(), 1u);

    // Over the wire too, small enough for any body cap.
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());
    // This body is 2000 bytes long and 1000 levels deep, so the nesting limit refuses it and not
    // the size limit. It is an array, yet the message has to name the depth.
    const auto reply = client.Post("/echo", std::string(1000, '[') + std::string(1000, ']'), "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_NE(ordered_json::parse(reply->body)["message"].get<std::string>().find("nested deeper than 256 levels"),
              std::string::npos)
        << reply->body;
}

TEST(DevServer, UnmatchedRequestsAre404AndRecorded) {
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());

    const auto unknown = client.Get("/nowhere?size=300x250");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(ordered_json::parse(unknown->body),
              (ordered_json{{"success", false}, {"message", "no route for GET /nowhere"}}));

    // /echo exists for POST only. A known path with another method gets the same 404 as an unknown
    // path, not a 405.
    const auto wrongMethod = client.Delete("/echo");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 404);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/nowhere");
    EXPECT_EQ(requests[0].target, "/nowhere?size=300x250");
    EXPECT_EQ(requests[1].method, "DELETE");
    // Counts go by path without the query, so /nowhere?size=300x250 is found under /nowhere.
    EXPECT_EQ(server->count("/nowhere"), 1u);
}

TEST(DevServer, RecordsRequestsInOrderAndTellsTheObserver) {
    auto server = std::make_unique<DevServer>();
    server->mount(std::make_unique<ProbeModule>());
    std::atomic<int> observed{0};
    // The observer has to be set before start(). The counter is atomic because the callback runs
    // on the server's side while the test thread reads it.
    server->setRequestObserver([&](const devserver::RecordedRequest&) { ++observed; });
    server->start();
    httplib::Client client(DevServer::kHost, server->port());

    ASSERT_TRUE(client.Post("/echo", R"({"n":1})", "application/json"));
    ASSERT_TRUE(client.Get("/items/7"));

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/echo");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body, R"({"n":1})");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/items/7");
    EXPECT_EQ(requests[1].body, "");
    // Read straight after the second reply arrived, so the server has to call the observer before
    // the client sees its reply. The log above is read under the same assumption.
    EXPECT_EQ(observed.load(), 2);

    // Clearing resets the counts per path along with the stored requests.
    server->clearRequests();
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(server->count("/echo"), 0u);
}

TEST(DevServer, RecordsConcurrentRequests) {
    const auto server = startProbeServer();
    constexpr int kThreads = 4;
    constexpr int kRequestsEach = 10;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread has its own client and so its own connection; a shared client would not
            // put the server's log under concurrent requests in the same way.
            httplib::Client client(DevServer::kHost, server->port());
            for (int i = 0; i < kRequestsEach; ++i) {
                // Failures are not asserted inside the thread; they show up as a missing increment
                // when the total of 4 * 10 = 40 is compared after the joins.
                if (const auto reply = client.Post("/echo", "{}", "application/json"); reply && reply->status == 200) {
                    ++answered;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answered.load(), kThreads * kRequestsEach);
    EXPECT_EQ(server->count("/echo"), static_cast<std::size_t>(kThreads * kRequestsEach));
}

TEST(DevServer, ABodyOverTheLimitGets413WithAnErrorBody) {
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());

    // The limit is inclusive: a body of exactly 1048576 bytes reaches the handler, and one byte
    // more is refused.
    const auto atLimit = client.Post("/size", std::string(devserver::kMaxBodyBytes, 'x'), "application/json");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->status, 200);
    EXPECT_EQ(ordered_json::parse(atLimit->body)["size"], devserver::kMaxBodyBytes);

    const auto over = client.Post("/size", std::string(devserver::kMaxBodyBytes + 1, 'x'), "application/json");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    EXPECT_EQ(over->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(ordered_json::parse(over->body),
              (ordered_json{{"success", false}, {"message", "request body over the limit of 1048576 bytes"}}));

    // Unmatched paths read their bodies under the same limit.
    const auto unmatched = client.Post("/nowhere", std::string(devserver::kMaxBodyBytes + 1, 'x'), "text/plain");
    ASSERT_TRUE(unmatched);
    EXPECT_EQ(unmatched->status, 413);
    // Refused requests are logged too: /size counts the accepted and the refused post, and
    // /nowhere counts its 413.
    EXPECT_EQ(server->count("/size"), 2u);
    EXPECT_EQ(server->count("/nowhere"), 1u);
}

TEST(DevServer, AChunkedBodyIsReadUnderTheSameLimit) {
    devserver::ServerLimits limits;
    limits.maxBodyBytes = 3000;
    const auto server = startProbeServer(limits);

    RawConnection within(server->port());
    // Three chunks of 1000 bytes make a body of exactly 3000. The size lines and line breaks
    // between them must not count, or this request would be refused.
    within.send(chunkedPost("/size", 3, 1000));
    const RawReply fits = parseReply(within.readAll());
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(ordered_json::parse(fits.body), (ordered_json{{"size", 3000}}));

    RawConnection over(server->port());
    // The headers do not tell the size, so the excess shows only while reading: three chunks still
    // fit and the fourth brings the body to 4000.
    over.send(chunkedPost("/size", 4, 1000));
    const RawReply refused = parseReply(over.readAll());
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.contentType, "application/json");
    EXPECT_EQ(ordered_json::parse(refused.body),
              (ordered_json{{"success", false}, {"message", "request body over the limit of 3000 bytes"}}));
}

TEST(DevServer, APostWithoutABodyLengthGets411WithAnErrorBody) {
    const auto server = startProbeServer();
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    // With neither Content-Length nor Transfer-Encoding the server cannot know whether a body
    // follows. It has to answer 411 instead of waiting for one or taking the body as empty.
    connection.send(
        "POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 411);
    EXPECT_EQ(reply.contentType, "application/json");
    const auto body = ordered_json::parse(reply.body);
    EXPECT_EQ(body["success"], false);
    EXPECT_NE(body["message"].get<std::string>().find("Content-Length"), std::string::npos);
    EXPECT_EQ(server->count("/size"), 1u);

    // A DELETE without a body stays fine.
    httplib::Client client(DevServer::kHost, server->port());
    // The 404 comes from routing, as /size has no DELETE route. It shows that the demand for a
    // length does not apply to this method.
    const auto deleted = client.Delete("/size");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 404);
}

TEST(DevServer, ARequestItCannotParseGetsAnErrorBody) {
    const auto server = startProbeServer();
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    connection.send("NOT A REQUEST\r\n\r\n");
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.contentType, "application/json");
    // With no request line that parses there is no route and no handler message, so the text falls
    // back to the bare status.
    EXPECT_EQ(ordered_json::parse(reply.body), (ordered_json{{"success", false}, {"message", "HTTP 400"}}));
}

TEST(DevServer, TheLogKeepsTheLatestRequestsAndCountsThemAll) {
    devserver::ServerLimits limits;
    limits.log.requests = 5;
    limits.log.bodyBytes = 8;
    // Thirty-two requests follow on three paths. The paths are counted in order of first
    // appearance: /size and /items/1 take both places, and /items/2 is logged without being
    // counted.
    limits.log.countedPaths = 2;
    const auto server = startProbeServer(limits);
    httplib::Client client(DevServer::kHost, server->port());

    for (int i = 0; i < 30; ++i) {
        // Each body is 103 bytes: two digits, a dash and a hundred letters. The log keeps its
        // first 8 bytes, for example "27-bbbbb", but reports the full size.
        ASSERT_TRUE(client.Post("/size", fmt::format("{:02}-{}", i, std::string(100, 'b')), "text/plain"));
    }
    ASSERT_TRUE(client.Get("/items/1"));
    ASSERT_TRUE(client.Get("/items/2"));

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 5u);
    // The last five of 32 requests are posts 27, 28 and 29 followed by the two GETs, so entry i of
    // the first three holds post 27 + i.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].path, "/size");
        EXPECT_EQ(requests[i].body, fmt::format("{}-bbbbb", 27 + i));
        EXPECT_EQ(requests[i].bodySize, 103u);
    }
    EXPECT_EQ(requests[3].path, "/items/1");
    EXPECT_EQ(requests[4].path, "/items/2");
    EXPECT_EQ(server->count("/size"), 30u);
    EXPECT_EQ(server->count("/items/1"), 1u);
    EXPECT_EQ(server->count("/items/2"), 0u);  // past the counted paths
}

TEST(DevServer, SlowClientsDoNotKeepOthersWaiting) {
    devserver::ServerLimits limits;
    // Two workers face six stalled connections. The client is served only if a connection that has
    // not sent a whole request does not hold a worker for good.
    limits.workerThreads = 2;
    limits.readTimeout = std::chrono::milliseconds(200);
    limits.writeTimeout = std::chrono::milliseconds(200);
    const auto server = startProbeServer(limits);

    // Three times as many as there are workers: some send nothing, some stop inside the headers.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(slow.back()->connected());
        // No empty line follows the Host field, so the server keeps waiting for the rest of the
        // header.
        if (i % 2 == 1) slow.back()->send("POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }

    httplib::Client client(DevServer::kHost, server->port());
    const auto reply = client.Get("/items/5");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);
}

// A request as sent over the socket and the same request dispatched in-process.
struct DispatchCase {
    const char* method;
    const char* target;
    const char* body;
    int status;
};

TEST(DevServer, AnswersInProcessAsOverTheSocket) {
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());
    // The cases cover each way a request can end: a match, a percent-encoded match (%32 is the
    // digit 2, so 4%32 reads as 42), no route, a wrong method, a refused body and a handler that
    // throws.
    const std::vector<DispatchCase> cases = {
        {"GET", "/items/42", "", 200},        {"GET", "/items/4%32", "", 200},  {"GET", "/items/x", "", 404},
        {"POST", "/echo", R"({"a":1})", 200}, {"POST", "/echo", "{nope", 400},  {"GET", "/broken", "", 500},
        {"DELETE", "/echo", "", 404},         {"GET", "/nowhere?x=1", "", 404}, {"POST", "/size", "12345", 200},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.method, c.target));
        // Copied into a std::string so that == below compares the text; on two const char pointers
        // it would compare addresses.
        const std::string method = c.method;
        const auto overSocket = method == "GET"    ? client.Get(c.target)
                                : method == "POST" ? client.Post(c.target, c.body, "application/json")
                                                   : client.Delete(c.target);
        ASSERT_TRUE(overSocket);

        devserver::Request request;
        request.method = c.method;
        // Sets the parts of the request that come from its target. The recorded path must equal
        // the one from the socket, percent-decoding included, or the comparison of the last two
        // log entries fails.
        devserver::setTarget(request, c.target);
        request.body = c.body;
        devserver::Response inProcess;
        server->dispatch(request, inProcess);

        EXPECT_EQ(overSocket->status, c.status);
        EXPECT_EQ(inProcess.status, c.status);
        EXPECT_EQ(inProcess.body, overSocket->body);
        // dispatch() logs like the socket side does, so the last entry is the in-process request
        // and the one before it its twin. Entries pile up over the cases, which is why they are
        // taken from the end.
        const auto requests = server->requests();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests.back().method, c.method);
        EXPECT_EQ(requests.back().path, requests[requests.size() - 2].path);
        EXPECT_EQ(requests.back().body, c.body);
    }

    // A GET route answers HEAD, without a body.
    const auto head = client.Head("/items/7");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
}

TEST(DevServer, SetupOnlyBeforeStartAndStopTwice) {
    auto server = startProbeServer();
    // The three setup calls throw std::logic_error on a running server, which tells a misuse apart
    // from the std::runtime_error of a busy port.
    EXPECT_THROW(server->mount(std::make_unique<ProbeModule>()), std::logic_error);
    EXPECT_THROW(server->setRequestObserver({}), std::logic_error);
    EXPECT_THROW(server->start(), std::logic_error);

    const int port = server->port();
    server->stop();
    // The second stop has to return without effect; the destructor still runs after it at the end
    // of the test.
    server->stop();
    httplib::Client client(DevServer::kHost, port);
    EXPECT_FALSE(client.Get("/items/1"));
}

TEST(DevServer, StopsRightAfterStartAndWhenNeverStarted) {
    DevServer started;
    // No request comes between the two calls, so stop() has to cope with a server that may have
    // barely begun to listen.
    started.start();
    started.stop();
    DevServer idle;
    idle.stop();
}

// The fields go in as they are, between Host and Connection, so each one has to bring its own line
// break at the end.
std::string getRequest(const std::string& target, const std::string& fields = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "Connection: close\r\n\r\n";
}

// Fields that bring a request to exactly `bytes` of header (its request line and the empty line
// that ends it included) in `count` fields, Host and Connection among them.
std::string requestOfHeaderSize(std::size_t count, std::size_t bytes) {
    const std::string bare = getRequest("/items/1");
    std::string fields;
    // Host, Connection and the padding field make three, so the loop adds count - 3 more: for 10
    // fields i runs from 2 to 8. Written as i + 1 < count, it does not wrap around for a count of
    // 0.
    for (std::size_t i = 2; i + 1 < count; ++i) {
        fields += fmt::format("X-{:03}: v\r\n", i);
    }
    const std::size_t used = bare.size() + fields.size();
    // For 5 fields and 1024 bytes, the bare request takes 61 bytes, two short fields 20 and the
    // empty padding field 9, which leaves 934 letters. The numbers are unsigned, so bytes must be
    // at least the size used plus those 9.
    const std::size_t pad = bytes - used - std::string("X-Pad: \r\n").size();
    if (count > 2) fields += "X-Pad: " + std::string(pad, 'p') + "\r\n";
    return getRequest("/items/1", fields);
}

struct HeaderCase {
    std::size_t fields;
    std::size_t bytes;
    int status;
};

TEST(DevServer, HeaderFieldsAndSizeAreLimited) {
    devserver::ServerLimits limits;
    limits.maxHeaderFields = 10;
    limits.maxHeaderBytes = 1024;
    const auto server = startProbeServer(limits);
    // Each limit is tried at its value and just past it: 10 fields pass and 11 fail, 1024 bytes
    // pass and 1025 fail. The pair of 10 and 1024 shows that both limits may be reached together.
    const std::vector<HeaderCase> cases = {
        {10, 500, 200}, {11, 500, 431}, {5, 1024, 200}, {5, 1025, 431}, {10, 1024, 200}, {5, 4000, 431},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} fields, {} bytes", c.fields, c.bytes));
        const std::string request = requestOfHeaderSize(c.fields, c.bytes);
        // Checks the builder first; a request of the wrong size would make the status below say
        // nothing about the limit.
        ASSERT_EQ(request.size(), c.bytes);
        RawConnection connection(server->port());
        connection.send(request);
        const RawReply reply = parseReply(connection.readAll());
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, "application/json");
        if (c.status == 431) {
            EXPECT_EQ(ordered_json::parse(reply.body)["success"], false);
        }
    }
}

TEST(DevServer, ARequestDribbledPastItsDeadlineIsDropped) {
    devserver::ServerLimits limits;
    limits.readTimeout = std::chrono::milliseconds(2000);  // each byte comes well within it
    // The request is 61 bytes, so at 50 ms a byte it would take about three seconds. No single
    // pause comes near the read timeout, so it has to be this deadline for the whole request that
    // ends it.
    limits.requestTimeout = std::chrono::milliseconds(300);
    const auto server = startProbeServer(limits);

    RawConnection slow(server->port());
    slow.dribble(getRequest("/items/1"), std::chrono::milliseconds(50));
    EXPECT_EQ(slow.readAll(), "");  // closed before the request was whole, with no reply

    // Dropping the slow request must leave the server able to answer one that arrives whole.
    RawConnection quick(server->port());
    quick.send(getRequest("/items/1"));
    EXPECT_EQ(parseReply(quick.readAll()).status, 200);
}

TEST(DevServer, AFullQueueGets503AtOnce) {
    devserver::ServerLimits limits;
    limits.workerThreads = 1;
    limits.maxQueuedRequests = 1;
    // Declared before the server so that it is destroyed after it; the gated handler keeps a
    // reference to it.
    Gate gate;
    auto server = std::make_unique<DevServer>(limits);
    server->mount(std::make_unique<GatedModule>(gate));
    server->mount(std::make_unique<ProbeModule>());
    server->start();

    RawConnection running(server->port());
    running.send(getRequest("/gated"));
    // The one worker must be inside the gated handler before the next request goes out. Otherwise
    // the gated request could still fill the single queue place, and /items/2 would be the one
    // refused.
    gate.waitForWaiting(1);
    RawConnection queued(server->port());
    queued.send(getRequest("/items/2"));
    // The queued request is in the pool's queue once the server answers the next one with 503; it
    // is read on the same thread as the queued one, after it.
    RawConnection refused(server->port());
    refused.send(getRequest("/items/3"));
    // The raw bytes are kept because parseReply does not carry the Retry-After field.
    const std::string refusedBytes = refused.readAll();
    const RawReply busy = parseReply(refusedBytes);
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(refusedBytes.find("\r\nRetry-After: 1\r\n"), std::string::npos) << refusedBytes;
    EXPECT_EQ(ordered_json::parse(busy.body)["success"], false);

    // Has to come before the two reads: the gated reply is not sent while the gate is shut, and
    // the queued request waits for the same worker.
    gate.open();
    EXPECT_EQ(parseReply(running.readAll()).status, 200);
    EXPECT_EQ(parseReply(queued.readAll()).status, 200);
    // A request turned away with 503 never reaches its handler but is still counted.
    EXPECT_EQ(server->count("/items/3"), 1u);
}

TEST(DevServer, AReplyOverTheLimitBecomesA500) {
    devserver::ServerLimits limits;
    // Only the body counts: /bytes/100 passes although its headers make the whole reply longer
    // than 100 bytes.
    limits.maxReplyBytes = 100;
    const auto server = startProbeServer(limits);
    httplib::Client client(DevServer::kHost, server->port());
    const auto atLimit = client.Get("/bytes/100");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->status, 200);
    EXPECT_EQ(atLimit->body, std::string(100, 'b'));
    const auto over = client.Get("/bytes/101");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 500);
    EXPECT_EQ(ordered_json::parse(over->body),
              (ordered_json{{"success", false}, {"message", "reply over the limit of 100 bytes"}}));
}

TEST(DevServer, KeepsAConnectionAliveForSeveralRequests) {
    const auto server = startProbeServer();
    RawConnection connection(server->port());
    // HTTP/1.1 keeps a connection open unless told otherwise, so leaving out Connection: close is
    // enough here.
    const std::string kept = "GET /items/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Sent together, answered in order on the one connection; the last closes it.
    connection.send(kept + "POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc" + kept +
                    getRequest("/items/4"));
    std::string replies = connection.readAll();
    std::vector<std::string> bodies;
    // Takes one reply at a time off the front; once the text is used up parseReply gives status 0
    // and the loop ends.
    for (RawReply reply = parseReply(replies); reply.status != 0; reply = parseReply(replies)) {
        EXPECT_EQ(reply.status, 200);
        bodies.push_back(reply.body);
        // Removes the header, the four bytes of its closing empty line and the body. A body length
        // that is off would leave the next reply starting in the wrong place and end the loop
        // early.
        replies.erase(0, replies.find("\r\n\r\n") + 4 + reply.body.size());
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"item":1})", R"({"size":3})", R"({"item":1})", R"({"item":4})"}));
}

TEST(DevServer, ANewClientIsServedWhileManyHoldSlowAndIdleConnections) {
    devserver::ServerLimits limits;
    limits.workerThreads = 2;
    const auto server = startProbeServer(limits);
    // Keeps all hundred sockets open until the end of the test; closing them earlier would free
    // whatever the server holds for them.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 100; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(held.back()->connected());
        // Half of them stop inside their headers, half send nothing at all.
        if (i % 2 == 1) held.back()->send("POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    // Comes after the hundred others and has to be answered although none of them has finished a
    // request, with only two workers to go round.
    RawConnection fresh(server->port());
    fresh.send(getRequest("/items/5"));
    const RawReply reply = parseReply(fresh.readAll());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"item":5})");
}

TEST(DevServer, AtTheConnectionLimitTheOldestIdleConnectionMakesRoom) {
    devserver::ServerLimits limits;
    limits.maxConnections = 2;
    const auto server = startProbeServer(limits);
    RawConnection oldest(server->port());
    RawConnection kept(server->port());
    // Without Connection: close this connection stays open and idle after its reply, so the server
    // is at its limit of two.
    kept.send("GET /items/3 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    char first = 0;
    // Connections are accepted in the order they arrived, so a reply on the second proves that the
    // first has been accepted too. MSG_PEEK waits for a byte without taking it out of the stream.
    ASSERT_EQ(::recv(kept.fd(), &first, 1, MSG_PEEK), 1);  // the server has taken both
    RawConnection fresh(server->port());
    fresh.send(getRequest("/items/5"));
    EXPECT_EQ(parseReply(fresh.readAll()).status, 200);
    // It connected first and never sent anything. An empty read means that it was closed without
    // an error reply.
    EXPECT_EQ(oldest.readAll(), "");  // closed to make room
}

// A connection just accepted has had no time to send its request: it is never the one closed to
// make room, however full the server is. While the accepting waits, the server still finishes the
// requests it holds, and takes the next client when one leaves.
TEST(DevServer, AtALimitOfOneConnectionEachClientInTurnIsServed) {
    devserver::ServerLimits limits;
    limits.maxConnections = 1;
    const auto server = startProbeServer(limits);
    auto first = std::make_unique<RawConnection>(server->port());
    RawConnection second(server->port());  // waits in the backlog until the first has gone
    // The kernel takes these bytes before the server has accepted the connection; they wait in the
    // socket's buffer and are read once the first client has gone.
    second.send(getRequest("/items/2"));
    first->send(getRequest("/items/1"));
    EXPECT_EQ(parseReply(first->readAll()).status, 200);
    // Closes the client's end as well, so the only place is free for the second connection by the
    // time its reply is read.
    first.reset();
    EXPECT_EQ(parseReply(second.readAll()).status, 200);
}

// Replies as a browser's page at another origin sees them.
struct CorsCase {
    const char* name;
    std::string request;
    int status;
    std::vector<std::string> present;  // header lines the reply has
    std::vector<std::string> absent;   // header names it lacks
};

TEST(DevServer, AllowsEveryOriginWithCredentialsAndAnswersPreflights) {
    const auto server = startProbeServer();
    const std::string origin = "Origin: http://game.example:8080\r\n";
    // The origin is echoed back because browsers refuse a wildcard together with credentials, and
    // Vary: Origin tells caches that the reply depends on it. A preflight is an OPTIONS request
    // with both Origin and Access-Control-Request-Method; the last case lacks the origin and is
    // routed like any other request. The replace() calls swap the leading "GET" for "OPTIONS".
    const std::vector<CorsCase> cases = {
        {"simple request",
         getRequest("/items/1", origin),
         200,
         {"Access-Control-Allow-Origin: http://game.example:8080", "Access-Control-Allow-Credentials: true",
          "Vary: Origin"},
         {"Access-Control-Allow-Methods"}},
        {"error reply",
         getRequest("/nowhere", origin),
         404,
         {"Access-Control-Allow-Origin: http://game.example:8080"},
         {}},
        {"no origin", getRequest("/items/1"), 200, {}, {"Access-Control-Allow-Origin", "Vary"}},
        {"preflight",
         getRequest("/echo", origin + "Access-Control-Request-Method: POST\r\n"
                                      "Access-Control-Request-Headers: content-type, x-trace\r\n")
             .replace(0, 3, "OPTIONS"),
         204,
         {"Access-Control-Allow-Origin: http://game.example:8080", "Access-Control-Allow-Methods: POST",
          "Access-Control-Allow-Headers: content-type, x-trace", "Access-Control-Max-Age: 600"},
         {"Content-Length"}},
        {"preflight of a GET route",
         getRequest("/items/9", origin + "Access-Control-Request-Method: GET\r\n").replace(0, 3, "OPTIONS"),
         204,
         {"Access-Control-Allow-Methods: GET, HEAD"},
         {"Access-Control-Allow-Headers"}},
        {"preflight of no route",
         getRequest("/nowhere", origin + "Access-Control-Request-Method: GET\r\n").replace(0, 3, "OPTIONS"),
         404,
         {},
         {"Access-Control-Allow-Methods"}},
        {"OPTIONS that is no preflight",
         getRequest("/echo", "Access-Control-Request-Method: POST\r\n").replace(0, 3, "OPTIONS"),
         404,
         {},
         {"Access-Control-Allow-Methods", "Access-Control-Allow-Origin"}},
    };
    for (const CorsCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server->port());
        connection.send(c.request);
        const std::string bytes = connection.readAll();
        // Keeps the line break after the last header, so that every header line, the last one too,
        // stands between two breaks for the searches below.
        const std::string headers = bytes.substr(0, bytes.find("\r\n\r\n") + 2);
        EXPECT_EQ(parseReply(bytes).status, c.status);
        for (const std::string& line : c.present) {
            // The breaks on both sides make this a match of the whole line:
            // "Access-Control-Allow-Methods: POST" is not found in a line that lists further
            // methods.
            EXPECT_NE(headers.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << headers;
        }
        for (const std::string& name : c.absent) {
            // The break before the name and the colon after it keep a name from matching inside a
            // value or as part of a longer name.
            EXPECT_EQ(headers.find("\r\n" + name + ":"), std::string::npos) << name << "\n" << headers;
        }
    }
}

}  // namespace
