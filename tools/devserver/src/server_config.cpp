#include "tools/devserver/server_config.hpp"

#include "tools/devserver/ad_service.hpp"
#include "tools/devserver/bidder.hpp"
#include "tools/devserver/config_file.hpp"
#include "tools/devserver/report_page.hpp"

#include <memory>
#include <utility>

namespace devserver {

namespace {

// Each section is read by its service's configuration; a missing one is empty.
struct ConfigSections {
    engine::json::RawValue adService{ordered_json::object()};
    engine::json::RawValue bidder{ordered_json::object()};
    engine::json::RawValue nativeNetwork{ordered_json::object()};

    static constexpr auto fields() {
        return std::tuple{engine::json::field("adService", &ConfigSections::adService),
                          engine::json::field("bidder", &ConfigSections::bidder),
                          engine::json::field("nativeNetwork", &ConfigSections::nativeNetwork)};
    }
};

}  // namespace

ServerConfig ServerConfig::load(const std::filesystem::path& path) {
    const ConfigSections sections = readConfig<ConfigSections>(loadConfigFile(path), "config");
    return {AdServiceConfig::fromJson(sections.adService.value), BidderConfig::fromJson(sections.bidder.value),
            NativeNetworkConfig::fromJson(sections.nativeNetwork.value)};
}

const NativeNetwork& mountServices(DevServer& server, ServerConfig config) {
    auto network = std::make_unique<NativeNetwork>(std::move(config.nativeNetwork));
    const NativeNetwork& counts = *network;
    auto bidder = std::make_unique<Bidder>(std::move(config.bidder));
    const Bidder& seats = *bidder;
    server.mount(std::make_unique<AdService>(std::move(config.adService)));
    server.mount(std::move(bidder));
    server.mount(std::move(network));
    server.mount(std::make_unique<ReportPage>(counts, seats));
    return counts;
}

}  // namespace devserver
