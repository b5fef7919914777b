#pragma once

#include "tools/devserver/native_network_config.hpp"
#include "tools/devserver/route_module.hpp"

#include "tools/devserver/http_message.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

inline constexpr const char* kNativeAuctionPath = "/native/openrtb2/auction";
inline constexpr const char* kNativeImagePath = "/native/img";                    // followed by "/UNIT/N.png", N from 0
inline constexpr const char* kNativeIconPath = "/native/icon";                    // followed by "/UNIT.png"
inline constexpr const char* kNativeImpressionPath = "/native/track/impression";  // ?unit=U[&price=P]
inline constexpr const char* kNativeClickPath = "/native/track/click";            // ?unit=U
inline constexpr const char* kNativeViewPath = "/native/track/view";              // ?unit=U&ms=N
inline constexpr const char* kNativeReportPath = "/native/report";

// What the network has counted for one ad unit since it started.
struct NativeAdUnitCounts {
    std::uint64_t requests = 0;  // impressions of valid bid requests for the unit, filled or not
    std::uint64_t fills = 0;     // bids sent
    std::uint64_t impressions = 0;
    std::uint64_t clicks = 0;
    double priceSum = 0;                   // CPM prices of the impressions, added up
    std::uint64_t millisecondsInView = 0;  // of every view report

    double revenue() const { return priceSum / 1000; }  // USD
    double secondsInView() const { return static_cast<double>(millisecondsInView) / 1000; }
};

// A native ad network, answered from a NativeNetworkConfig: an OpenRTB 2.6 bid request for a
// configured ad unit gets one bid whose markup is a Native 1.2 response with the assets the
// request asks for; an unknown or no-fill unit gets 204, and a request that lacks a required
// field 400 naming it. The images, icons and trackers of its ads are served here too, so a client
// never leaves 127.0.0.1, and the trackers count per ad unit (GET /native/report, summary()).
// The images are drawn at construction; the counts are behind a lock, so any thread may read them.
class NativeNetwork : public RouteModule {
public:
    explicit NativeNetwork(NativeNetworkConfig config);

    void mount(Routes& routes) override;

    // Every configured ad unit, by id.
    std::map<std::string, NativeAdUnitCounts> counts() const;
    // The counts as GET /native/report answers them.
    ordered_json report() const;
    // One line per ad unit, each ending in a newline: "native UNIT: 3 requests, 3 fills,
    // 2 impressions, 1 click, revenue 0.0030 USD, 12.4 s in view". Empty without ad units.
    std::string summary() const;

private:
    void auction(const Request& request, Response& response);
    // Adds one to a unit's counter, unless for a test auction.
    void count(bool test, const std::string& unitId, std::uint64_t NativeAdUnitCounts::*counter);
    void image(const Request& request, Response& response) const;
    void icon(const Request& request, Response& response) const;
    void impression(const Request& request, Response& response);
    void click(const Request& request, Response& response);
    void view(const Request& request, Response& response);

    // The configured unit named by the request's "unit" parameter; BadRequest for none.
    const std::string& trackedUnit(const Request& request) const;

    NativeNetworkConfig config_;
    std::map<std::string, std::vector<std::string>> images_;  // PNG bytes by unit, in image order
    std::map<std::string, std::string> icons_;                // PNG bytes by unit
    const ServerAddress* address_ = nullptr;                  // set by mount()

    mutable std::mutex mutex_;
    std::map<std::string, NativeAdUnitCounts> counts_;  // an entry per unit from the start
};

}  // namespace devserver
