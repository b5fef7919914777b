#include "devserver/server_config.hpp"

#include "devserver/ad_service.hpp"
#include "devserver/bidder.hpp"
#include "devserver/config_reader.hpp"

#include <memory>
#include <utility>

namespace devserver {

ServerConfig ServerConfig::load(const std::filesystem::path& path) {
    const ordered_json file = loadConfigFile(path);
    const ConfigReader sections(file, "config", {"adService", "bidder", "nativeNetwork"});
    return {AdServiceConfig::fromJson(sections.object("adService")), BidderConfig::fromJson(sections.object("bidder")),
            NativeNetworkConfig::fromJson(sections.object("nativeNetwork"))};
}

const NativeNetwork& mountServices(DevServer& server, ServerConfig config) {
    auto network = std::make_unique<NativeNetwork>(std::move(config.nativeNetwork));
    const NativeNetwork& counts = *network;
    server.mount(std::make_unique<AdService>(std::move(config.adService)));
    server.mount(std::make_unique<Bidder>(std::move(config.bidder)));
    server.mount(std::move(network));
    return counts;
}

}  // namespace devserver
