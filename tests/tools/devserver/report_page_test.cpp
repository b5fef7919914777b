/*
 * Runs the report page against a live dev server and compares its figures with counts worked out
 * by hand. The fixture mounts a native network, a bidder and a report page built on those two,
 * then talks to them over HTTP on loopback. Requests go out through send(), which checks the
 * status, and getJson() then reads the figures back. The counts add up inside the modules, so what
 * a test expects depends on the requests it has sent, and each test gets its own server. The last
 * test skips the fixture and mounts the services from the example configuration.
 */
#include "tools/devserver/report_page.hpp"
#include "tools/devserver/bidder.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/native_network.hpp"
#include "tools/devserver/server_config.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

namespace {

using devserver::ordered_json;

// Alpha bids on both sizes and beta on one, at three different prices, so a count or price
// credited to the wrong seat or bid changes the totals.
const char* const kReportBidderConfig = R"({
  "sizes": {
    "300x250": {"seatbid": [
      {"seat": "alpha", "bid": [{"id": "a-1", "price": 2.0}]},
      {"seat": "beta", "bid": [{"id": "b-1", "price": 0.5}]}
    ]},
    "728x90": {"seatbid": [{"seat": "alpha", "bid": [{"id": "a-2", "price": 4.0}]}]}
  }
})";

const char* const kNativeConfig = R"({
  "adUnits": {
    "tyres": {"headline": "Fresh Tyres", "price": 1.5, "link": "https://example.com/tyres",
              "images": [{"width": 600, "height": 500}]},
    "plain": {"headline": "Plain", "link": "https://example.com/plain"},
    "empty": {"noFill": true}
  }
})";

// Builds a request with one impression from a size such as "300x250": the digits before the "x"
// become w = 300, those after it h = 250. They are sent as numbers because the bidder refuses
// sides that aren't integers. The outer braces around the impression make "imp" an array of one
// object.
std::string bannerRequest(const std::string& size) {
    const auto x = size.find('x');
    return ordered_json{
        {"id", "request-1"},
        {"imp",
         {{{"id", "slot-1"}, {"banner", {{"w", std::stoi(size.substr(0, x))}, {"h", std::stoi(size.substr(x + 1))}}}}}}}
        .dump();
}

// The unit goes into "tagid", and the request asks for a single title asset of length 90.
std::string nativeRequest(const std::string& unit) {
    return ordered_json{{"id", "request-2"},
                        {"imp",
                         {{{"id", "1"},
                           {"tagid", unit},
                           {"native", {{"request", {{"assets", {{{"id", 1}, {"title", {{"len", 90}}}}}}}}}}}}}}
        .dump();
}

class ReportPageTest : public ::testing::Test {
protected:
    // The page is built from references to the network and the bidder, so it is made while both
    // are still held here. Moving the unique_ptrs into the server afterwards leaves the objects at
    // the same addresses.
    void SetUp() override {
        auto network = std::make_unique<devserver::NativeNetwork>(
            devserver::NativeNetworkConfig::fromJson(ordered_json::parse(kNativeConfig)));
        auto bidder = std::make_unique<devserver::Bidder>(
            devserver::BidderConfig::fromJson(ordered_json::parse(kReportBidderConfig)));
        auto page = std::make_unique<devserver::ReportPage>(*network, *bidder);
        page_ = page.get();
        server_.mount(std::move(bidder));
        server_.mount(std::move(network));
        server_.mount(std::move(page));
        // Modules can be mounted only before this call. The port is picked here, so the client has
        // to be created afterwards.
        server_.start();
        client_ = std::make_unique<httplib::Client>(devserver::DevServer::kHost, server_.port());
    }

    // EXPECT is used because gtest's ASSERT macros return without a value and can't be used in a
    // function that returns one. With no reply the result is a null JSON value, on which a later
    // at() throws and so fails the test.
    ordered_json getJson(const char* path) {
        const auto reply = client_->Get(path);
        EXPECT_TRUE(reply && reply->status == 200) << path;
        return reply ? ordered_json::parse(reply->body) : ordered_json();
    }

    // Sends each request and expects its status.
    void send(const std::string& method, const std::string& target, const std::string& body, int status) {
        // A method other than "POST" is sent as a GET, and the body is then ignored.
        const auto reply = method == "POST" ? client_->Post(target, body, "application/json") : client_->Get(target);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
        ASSERT_TRUE(reply) << target;
        EXPECT_EQ(reply->status, status) << method << " " << target;
    }

    // Declared before client_, so it is destroyed after it.
    devserver::DevServer server_;
    // Borrowed: the server owns the page, so the pointer is good as long as server_ lives.
    devserver::ReportPage* page_ = nullptr;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ReportPageTest, PageIsSelfContainedHtmlThatPollsTheDataRoute) {
    const auto reply = client_->Get(devserver::kReportPagePath);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // rfind with position 0 is a prefix test, so a charset after the type is accepted.
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("text/html", 0), 0U);
    const std::string& html = reply->body;
    EXPECT_EQ(html.rfind("<!doctype html>", 0), 0U);
    EXPECT_NE(html.find("fetch(\"report/data\""), std::string::npos);
    // Nothing the browser would fetch from elsewhere: no address with a scheme or a
    // protocol-relative one, no external script, style sheet or CSS import.
    for (const char* outside : {"://", "\"//", "'//", "src=", "<link", "@import", "url("}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    // The page reads every figure under the key the data route gives it.
    send("POST", devserver::kAuctionPath, bannerRequest("300x250"), 200);
    const ordered_json data = getJson(devserver::kReportDataPath);
    for (const char* section : {"adUnits", "seats"}) {
        // Only the first entry of each section is examined, for its key names. The quotes around
        // the key keep it from matching inside a longer word.
        for (const auto& [key, value] : data.at(section).begin().value().items()) {
            EXPECT_NE(html.find("\"" + key + "\""), std::string::npos) << section << "." << key;
        }
    }
}

TEST_F(ReportPageTest, DataRouteHasTheNativeReportsFiguresAndEachSeatsCounts) {
    struct Step {
        const char* method;
        std::string target;
        std::string body;
        int status;
    };
    // The steps run once, in order, and their effects add up. The 320x50 request is valid, so it
    // counts as a request for both seats although it gets 204; the one without "imp" is refused
    // before anything is counted.
    const Step steps[] = {
        {"POST", devserver::kNativeAuctionPath, nativeRequest("tyres"), 200},
        {"POST", devserver::kNativeAuctionPath, nativeRequest("tyres"), 200},
        {"POST", devserver::kNativeAuctionPath, nativeRequest("empty"), 204},
        {"GET", std::string(devserver::kNativeImpressionPath) + "?unit=tyres&price=3", "", 204},
        {"GET", std::string(devserver::kNativeImpressionPath) + "?unit=plain", "", 204},
        {"GET", std::string(devserver::kNativeClickPath) + "?unit=plain", "", 204},
        {"GET", std::string(devserver::kNativeViewPath) + "?unit=tyres&ms=2500", "", 204},
        // Both seats bid on 300x250, only alpha on 728x90, neither on an unknown size; a refused
        // request counts for no seat.
        {"POST", devserver::kAuctionPath, bannerRequest("300x250"), 200},
        {"POST", devserver::kAuctionPath, bannerRequest("728x90"), 200},
        {"POST", devserver::kAuctionPath, bannerRequest("320x50"), 204},
        {"POST", devserver::kAuctionPath, R"({"id": "no-imps"})", 400},
        // Impression pixels count for the seat of the bid they name, at its price; an unknown bid
        // for none.
        {"GET", std::string(devserver::kPixelPath) + "?bid=a-1&imp=slot-1", "", 200},
        {"GET", std::string(devserver::kPixelPath) + "?bid=a-2&imp=slot-1", "", 200},
        {"GET", std::string(devserver::kPixelPath) + "?bid=b-1&imp=slot-1", "", 200},
        {"GET", std::string(devserver::kPixelPath) + "?bid=unknown&imp=slot-1", "", 200},
    };
    for (const Step& step : steps) {
        send(step.method, step.target, step.body, step.status);
    }

    const ordered_json data = getJson(devserver::kReportDataPath);
    const ordered_json report = getJson(devserver::kNativeReportPath);
    EXPECT_EQ(data.at("adUnits"), report.at("adUnits"));
    // No counting request runs between the two readings, and the JSON library writes doubles so
    // that they read back unchanged, so exact equality holds.
    EXPECT_EQ(data, page_->data());
    const ordered_json& tyres = data.at("adUnits").at("tyres");
    EXPECT_EQ(tyres.at("requests"), 2);
    EXPECT_EQ(tyres.at("fills"), 2);
    // The impression was sent with price=3, a price per thousand: 3 / 1000 = 0.003. Likewise 2500
    // ms in view is 2.5 seconds.
    EXPECT_DOUBLE_EQ(tyres.at("revenue").get<double>(), 0.003);
    EXPECT_DOUBLE_EQ(tyres.at("secondsInView").get<double>(), 2.5);
    EXPECT_EQ(data.at("adUnits").at("plain").at("clicks"), 1);

    struct SeatCase {
        const char* seat;
        int requests;
        int fills;
        int impressions;
        double revenue;
    };
    // Three valid auctions give each seat 3 requests. Alpha's pixels are at 2.0 and 4.0, so its
    // revenue is 6.0 / 1000 = 0.006; beta's single one is at 0.5, giving 0.0005.
    for (const SeatCase& expected : {SeatCase{"alpha", 3, 2, 2, 0.006}, SeatCase{"beta", 3, 1, 1, 0.0005}}) {
        SCOPED_TRACE(expected.seat);
        const ordered_json& seat = data.at("seats").at(expected.seat);
        EXPECT_EQ(seat.at("requests"), expected.requests);
        EXPECT_EQ(seat.at("fills"), expected.fills);
        EXPECT_EQ(seat.at("impressions"), expected.impressions);
        EXPECT_DOUBLE_EQ(seat.at("revenue").get<double>(), expected.revenue);
    }
    // The pixel for the unknown bid must not have added a seat.
    EXPECT_EQ(data.at("seats").size(), 2U);
}

// Checks the wiring rather than particular figures. The example configuration must name at least
// one seat, or the last expectation fails.
TEST(ReportPageServices, TheProgramsServicesServeThePageAndItsData) {
    devserver::DevServer server;
    devserver::mountServices(server, devserver::ServerConfig::load(DEVSERVER_EXAMPLE_CONFIG));
    server.start();
    httplib::Client client(devserver::DevServer::kHost, server.port());
    const auto page = client.Get(devserver::kReportPagePath);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const auto data = client.Get(devserver::kReportDataPath);
    const auto report = client.Get(devserver::kNativeReportPath);
    ASSERT_TRUE(data && report);
    EXPECT_EQ(ordered_json::parse(data->body).at("adUnits"), ordered_json::parse(report->body).at("adUnits"));
    EXPECT_FALSE(ordered_json::parse(data->body).at("seats").empty());
}

}  // namespace
