#include "devserver/server_config.hpp"

#include "devserver/config_reader.hpp"

namespace devserver {

ServerConfig ServerConfig::load(const std::filesystem::path& path) {
    const ordered_json file = loadConfigFile(path);
    const ConfigReader sections(file, "config", {"adService", "bidder", "nativeNetwork"});
    return {AdServiceConfig::fromJson(sections.object("adService")), BidderConfig::fromJson(sections.object("bidder")),
            NativeNetworkConfig::fromJson(sections.object("nativeNetwork"))};
}

}  // namespace devserver
