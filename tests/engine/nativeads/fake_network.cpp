/*
 * Runs an HTTP server on a free loopback port and builds the ad markup and bid replies that tests
 * have it serve. The constructor registers the handlers, binds the port and starts the accept loop
 * on its own thread. Handlers run on the server's threads and share one Impl with the test thread:
 * they record what was asked for and read the reply set by answer(). Held replies wait on a
 * condition variable, which releaseDelays() and the second paired image request wake. The
 * destructor releases those waits before it stops and joins.
 */
#include "fake_network.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "test_images.hpp"

namespace nativetest {

struct FakeNetwork::Impl {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    // Guards the fields below it. The port needs no lock, as it is set before the server thread
    // starts and not changed afterwards.
    mutable std::mutex mutex;
    // Shared by delayed auction replies and paired images, so it is signalled with notify_all and
    // each waiter rechecks its own condition.
    std::condition_variable released;
    // Stays true once set, so delays asked for later are skipped too.
    bool delaysReleased = false;
    int pairArrivals = 0;
    std::map<int, std::string> solid;  // PNGs by side
    Reply reply;
    std::vector<std::string> requests;
    // Keyed by the word after /track/, holding query strings, or by "image", holding paths.
    std::map<std::string, std::vector<std::string>> tracked;
};

FakeNetwork::FakeNetwork() : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.server.Post("/auction", [&d](const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        {
            std::unique_lock lock(d.mutex);
            // Recorded before the delay, so a test can see that a request has arrived while its
            // reply is still held back.
            d.requests.push_back(req.body);
            // Copied before the wait, which unlocks the mutex: an answer() call made meanwhile
            // affects later requests only.
            reply = d.reply;
            d.released.wait_for(lock, reply.delay, [&d] { return d.delaysReleased; });
        }
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    });
    auto png = [&d](const httplib::Request& req, httplib::Response& res, int width, int height) {
        {
            const std::lock_guard lock(d.mutex);
            d.tracked["image"].push_back(req.path);
        }
        res.set_content(engine::http::test::encodePng(engine::http::test::patternImage(width, height)), "image/png");
    };
    d.server.Get(R"(/img/(\d+)\.png)", [png](const httplib::Request& req, httplib::Response& res) {
        png(req, res, 8 + std::stoi(req.matches[1]), 4);
    });
    d.server.Get("/icon.png", [png](const httplib::Request& req, httplib::Response& res) { png(req, res, 6, 6); });
    d.server.Get(R"(/solid/(\d+)\.png)", [&d](const httplib::Request& req, httplib::Response& res) {
        const int side = std::stoi(req.matches[1]);
        std::string bytes;
        {
            const std::lock_guard lock(d.mutex);
            d.tracked["image"].push_back(req.path);
            // Indexing inserts an empty string for a new side, and empty means not encoded yet.
            // Encoding happens under the lock, so two requests for one size cannot both do it.
            std::string& cached = d.solid[side];
            if (cached.empty()) {
                const std::vector<std::uint8_t> rgba(
                    static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 0x5a);
                cached = engine::http::test::encodePng({side, side, engine::http::PixelBytes(rgba)});
            }
            bytes = cached;
        }
        res.set_content(bytes, "image/png");
    });
    d.server.Get(R"(/pair/(image|icon)\.png)", [&d, png](const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock lock(d.mutex);
            ++d.pairArrivals;
            d.released.notify_all();
            d.released.wait_for(lock, std::chrono::seconds{60},
                                [&d] { return d.pairArrivals >= 2 || d.delaysReleased; });
        }
        // The lock must be gone by now, because png() takes the same non-recursive mutex. It also
        // means a paired image is counted only after its wait.
        if (req.matches[1] == "image") png(req, res, 8, 4);
        else png(req, res, 6, 6);
    });
    d.server.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such image", "text/plain");
    });
    d.server.Get(R"(/track/(\w+))", [&d](const httplib::Request& req, httplib::Response& res) {
        std::string query;
        // httplib keeps parameters in a multimap sorted by name, so "unit=u&price=1.5" is kept as
        // "price=1.5&unit=u", with the values already URL-decoded.
        for (const auto& [name, value] : req.params) query += (query.empty() ? "" : "&") + name + "=" + value;
        const std::lock_guard lock(d.mutex);
        d.tracked[req.matches[1]].push_back(query);
        res.status = 204;
    });
    // One request per connection: an idle kept-alive connection would hold a server thread.
    d.server.set_keep_alive_max_count(1);
    // Binding here, not on the thread, makes the port known to url() as soon as the constructor
    // returns.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists, since a constructor that throws gets no destructor call to
    // join it.
    if (d.port <= 0) throw std::runtime_error("fake network could not bind to 127.0.0.1");
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
}

FakeNetwork::~FakeNetwork() {
    // A handler still waiting would hold up the join below for the rest of its delay.
    releaseDelays();
    // stop() does nothing until the accept loop runs.
    for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server.stop();
    impl_->thread.join();
}

std::string FakeNetwork::url(const std::string& path) const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, path);
}

void FakeNetwork::answer(Reply reply) {
    const std::lock_guard lock(impl_->mutex);
    impl_->reply = std::move(reply);
}

std::vector<std::string> FakeNetwork::requests() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int FakeNetwork::hits(const std::string& kind) const { return static_cast<int>(queries(kind).size()); }

std::vector<std::string> FakeNetwork::queries(const std::string& kind) const {
    const std::lock_guard lock(impl_->mutex);
    // find() rather than indexing, so asking about a kind with no hits adds no entry.
    auto it = impl_->tracked.find(kind);
    return it == impl_->tracked.end() ? std::vector<std::string>{} : it->second;
}

void FakeNetwork::releaseDelays() {
    {
        const std::lock_guard lock(impl_->mutex);
        // Set under the mutex so that a waiter cannot miss the wake-up between checking the flag
        // and going to sleep.
        impl_->delaysReleased = true;
    }
    impl_->released.notify_all();
}

nlohmann::json nativeMarkup(const FakeNetwork& network) {
    using nlohmann::json;
    // Tests edit the assets by position: 0 is the title, 1 the first main image, 2 the icon. Keep
    // that order when adding assets.
    return json{
        {"ver", "1.2"},
        {"assets", json::array({
                       json{{"id", 1}, {"title", {{"text", "Fresh Tyres Weekend"}}}},
                       json{{"id", 2}, {"img", {{"type", 3}, {"url", network.url("/img/0.png")}, {"w", 8}, {"h", 4}}}},
                       json{{"id", 3}, {"img", {{"type", 1}, {"url", network.url("/icon.png")}, {"w", 6}, {"h", 6}}}},
                       json{{"id", 4}, {"data", {{"value", "Example Tyres"}}}},
                       json{{"id", 5}, {"img", {{"type", 3}, {"url", network.url("/img/1.png")}, {"w", 9}, {"h", 4}}}},
                   })},
        {"link",
         {{"url", "https://example.com/tyres"}, {"clicktrackers", json::array({network.url("/track/click?unit=u")})}}},
        {"eventtrackers",
         json::array({
             json{{"event", 1}, {"method", 1}, {"url", network.url("/track/impression?unit=u&price=${AUCTION_PRICE}")}},
             json{{"event", 555}, {"method", 1}, {"url", network.url("/track/view?unit=u&ms={VIEW_MS}")}},
         })},
        {"privacy", "https://example.com/adchoices"},
    };
}

std::string bidReply(const nlohmann::json& adm, double price) {
    using nlohmann::json;
    // `adm` goes in as it is: a JSON string stays a string and an object stays an object, which
    // lets tests send both forms. A price of 2 is written as 2.0 because it is a double.
    const json bid{{"id", "b1"}, {"impid", "1"}, {"price", price}, {"adm", adm}};
    return json{{"id", "r"}, {"seatbid", json::array({json{{"seat", "s"}, {"bid", json::array({bid})}}})}}.dump();
}

}  // namespace nativetest
