#pragma once

#include "tools/devserver/ad_service_config.hpp"
#include "tools/devserver/bidder_config.hpp"
#include "tools/devserver/dev_server.hpp"
#include "tools/devserver/native_network.hpp"
#include "tools/devserver/native_network_config.hpp"

#include <filesystem>

namespace devserver {

// The dev server's whole configuration file: one optional section per service
// (tools/devserver/README.md describes every key).
struct ServerConfig {
    AdServiceConfig adService;
    BidderConfig bidder;
    NativeNetworkConfig nativeNetwork;

    // Reads and checks the file. Throws ConfigError naming the file or the key at fault.
    static ServerConfig load(const std::filesystem::path& path);
};

// Mounts the three services of config on server, as adkit-devserver serves them (draws their
// creatives), and the report page over their counts; returns the native network, owned by the
// server, for its counts.
const NativeNetwork& mountServices(DevServer& server, ServerConfig config);

}  // namespace devserver
