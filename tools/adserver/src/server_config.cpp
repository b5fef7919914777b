/*
 * Splits one configuration file into three service configs, then builds the services from them and
 * hands them to a server. The report page reads the network and the bidder directly, so it is
 * built from references to both.
 */
#include "devserver/server_config.hpp"

#include "devserver/ad_service.hpp"
#include "devserver/bidder.hpp"
#include "devserver/config_reader.hpp"
#include "devserver/report_page.hpp"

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
    // Taken before the pointer is moved: the move changes the owner, not the object's address. The
    // returned reference is valid only while the server keeps the module.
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
