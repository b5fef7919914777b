/*
 * Runs the development HTTP server for real on a loopback port and checks what a client gets back
 * and what the server remembers of it. A small probe module supplies routes that succeed, reject
 * their input or throw, and a helper mounts it and starts the server. Modules and the observer
 * must be given before the start. After that the tests send requests through an httplib client,
 * then compare the replies with the server's request record, which also holds requests that no
 * route matched.
 */
#include "devserver/dev_server.hpp"
#include "devserver/http_json.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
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
    // Covers a normal answer, a parse that may reject the body, and a handler that throws an
    // ordinary exception.
    void mount(devserver::Routes& routes) override {
        // There is no error branch here: parseJsonObject throws BadRequest on a bad body and the
        // server turns that into a 400 reply.
        routes.post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            devserver::sendJson(response, 200, {{"echo", devserver::parseJsonObject(request.body)}});
        });
        // The pattern admits digits only, so std::stoi finds a number to read. Group 1 is the
        // captured id; group 0 would be the whole path.
        routes.get("/items/([0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
            devserver::sendJson(response, 200, {{"item", std::stoi(request.matches[1])}});
        });
        // A plain runtime_error rather than BadRequest, so it takes the server's 500 path.
        routes.get("/broken",
                   [](const httplib::Request&, httplib::Response&) { throw std::runtime_error("probe failure"); });
    }
};

// The module goes in before start(), because a running server refuses new ones. Starting without a
// port number gives a free port, so callers must ask port() for it.
std::unique_ptr<DevServer> startProbeServer() {
    auto server = std::make_unique<DevServer>();
    server->mount(std::make_unique<ProbeModule>());
    server->start();
    return server;
}

TEST(DevServer, ListensOnAFreeLoopbackPort) {
    const auto server = startProbeServer();
    ASSERT_GT(server->port(), 0);
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()));

    httplib::Client client(server->baseUrl());
    const auto reply = client.Get("/items/42");
    // An httplib result is false when no reply came at all, so it has to be asserted before the
    // arrow is used on it.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Parsing first keeps the test independent of spacing in the body. The extra parentheses stop
    // the macro from splitting the braces at their comma.
    EXPECT_EQ(ordered_json::parse(reply->body), (ordered_json{{"item", 42}}));
}

TEST(DevServer, StartsOnTheGivenPortAndRefusesABusyOne) {
    const auto first = startProbeServer();
    DevServer second;
    // The first server is still listening on that port, so the start fails with runtime_error
    // instead of moving to another port.
    EXPECT_THROW(second.start(first->port()), std::runtime_error);

    const int port = first->port();
    // stop() must release the port before it returns, or the third server's start on the same
    // number would fail.
    first->stop();
    DevServer third;
    third.start(port);
    EXPECT_EQ(third.port(), port);
    httplib::Client client(DevServer::kHost, port);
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
    // Only a part is looked for, since the parser adds its own detail to the message.
    EXPECT_NE(badBody["message"].get<std::string>().find("request body is not valid JSON"), std::string::npos);

    const auto broken = client.Get("/broken");
    ASSERT_TRUE(broken);
    // The exception's text is passed on to the client after the prefix "internal error: ".
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(ordered_json::parse(broken->body),
              (ordered_json{{"success", false}, {"message", "internal error: probe failure"}}));

    // The same server and client again, to show that neither failure above ended the service.
    const auto good = client.Post("/echo", R"({"a":1})", "application/json");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(ordered_json::parse(good->body), ordered_json::parse(R"({"echo":{"a":1}})"));
}

TEST(DevServer, DeeplyNestedBodiesAreBadRequests) {
    // Deep enough to exhaust the stack of a parser that recursed without a limit.
    const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        devserver::parseJsonObject(deep);
        // Reached only if nothing was thrown; FAIL records the failure and returns, it does not
        // throw into the catch below.
        FAIL() << "accepted";
    } catch (const devserver::BadRequest& error) {
        EXPECT_EQ(std::string(error.what()), "request body is not valid JSON: JSON nested deeper than 256 levels");
    }
    // The deepest body still accepted: one object plus 255 arrays makes 256 levels. The size is 1
    // because the object has the single key "a".
    EXPECT_EQ(devserver::parseJsonObject(R"({"a":)" + std::string(255, '[') + std::string(255, ']') + "}").size(), 1u);

    // Over the wire too, small enough for any body cap.
    const auto server = startProbeServer();
    httplib::Client client(DevServer::kHost, server->port());
    // This body is an array, not an object, yet the reply complains of its depth: the limit
    // strikes while parsing, before the type is looked at.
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
    // The message gives the path without the query, while the record below keeps the query in
    // target.
    EXPECT_EQ(ordered_json::parse(unknown->body),
              (ordered_json{{"success", false}, {"message", "no route for GET /nowhere"}}));

    // /echo is mounted for POST alone. A known path with another method gets 404, not 405.
    const auto wrongMethod = client.Delete("/echo");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 404);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/nowhere");
    EXPECT_EQ(requests[0].target, "/nowhere?size=300x250");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(server->count("/nowhere"), 1u);
}

TEST(DevServer, RecordsRequestsInOrderAndTellsTheObserver) {
    // Built by hand instead of with the helper, as the observer has to be set before start().
    auto server = std::make_unique<DevServer>();
    server->mount(std::make_unique<ProbeModule>());
    // Atomic because the observer is called from the server's side while the test runs on its own
    // thread.
    std::atomic<int> observed{0};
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
    EXPECT_EQ(observed.load(), 2);

    // Clearing empties the list and with it the counts by path.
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
            // A client for each thread, so the requests overlap instead of queueing on one
            // connection.
            httplib::Client client(DevServer::kHost, server->port());
            for (int i = 0; i < kRequestsEach; ++i) {
                // Successes are counted here and judged after the join, since an ASSERT inside the
                // lambda would leave only that thread's function.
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
    // 4 threads with 10 requests each must leave 40 records; a lost one would point to an
    // unguarded list.
    EXPECT_EQ(server->count("/echo"), static_cast<std::size_t>(kThreads * kRequestsEach));
}

TEST(DevServer, SetupOnlyBeforeStartAndStopTwice) {
    auto server = startProbeServer();
    // Misuse of the order of calls is a logic_error, unlike the runtime_error of a busy port.
    EXPECT_THROW(server->mount(std::make_unique<ProbeModule>()), std::logic_error);
    EXPECT_THROW(server->setRequestObserver({}), std::logic_error);
    EXPECT_THROW(server->start(), std::logic_error);

    const int port = server->port();
    server->stop();
    // The second call must do nothing.
    server->stop();
    httplib::Client client(DevServer::kHost, port);
    EXPECT_FALSE(client.Get("/items/1"));
}

TEST(DevServer, StopsRightAfterStartAndWhenNeverStarted) {
    DevServer started;
    // No request comes between start and stop, so stop() has to cope with a listener that has
    // barely begun.
    started.start();
    started.stop();
    DevServer idle;
    idle.stop();
}

}  // namespace
