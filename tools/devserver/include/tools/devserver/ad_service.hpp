#pragma once

#include "tools/devserver/ad_service_config.hpp"
#include "tools/devserver/route_module.hpp"

#include "tools/devserver/http_message.hpp"

#include <utility>

namespace devserver {

inline constexpr const char* kVerifyClientPath = "/vorsa-dashboard/public/api/v1/verify-client";
inline constexpr const char* kAdUnitIdsPath = "/vorsa-dashboard/public/api/v1/get-adunit-ids";
inline constexpr const char* kAgentInfoPath = "/vorsa-dashboard/public/api/v1/get-agent-all-info";

// The kit's ad service: publisher verification, ad-unit lookup by size and agent lookup,
// answered from an AdServiceConfig. Read-only once constructed, so handlers need no lock. In the
// verification's DSPEndpoints, "{BASE_URL}" stands for the server's own address, so a bidder
// on the same server can be named without knowing its port.
class AdService : public RouteModule {
public:
    explicit AdService(AdServiceConfig config) : config_(std::move(config)) {}

    void mount(Routes& routes) override;

private:
    void verifyClient(const Request& request, Response& response) const;
    void adUnitIds(const Request& request, Response& response) const;
    void agentInfo(Response& response) const;

    AdServiceConfig config_;
    const ServerAddress* address_ = nullptr;  // set by mount()
};

}  // namespace devserver
