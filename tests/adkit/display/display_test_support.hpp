#pragma once
// Shared pieces of the billboard tests and benchmarks: a minimal billboard (a quad with its own
// material and the icon, badge and caption children), the kit's manager with a settings asset,
// and one loopback server that plays the ad service and a bidder with its notices and images.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adkit/display/vorsa_ad_request.hpp"
#include "adkit/services/persistant_data.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "kit_test_support.hpp"
#include "tools/devserver/dev_server.hpp"

namespace display_test {

struct Billboard {
    engine::GameObject* object = nullptr;
    VorsaSdkScript::Display::VorsaAdRequest* slot = nullptr;
    engine::MeshRenderer* surface = nullptr;
    engine::MeshRenderer* icon = nullptr;
    engine::MeshRenderer* badge = nullptr;
    std::shared_ptr<engine::Material> sharedMaterial;  // the surface's material as the scene gave it

    // Surface, icon and badge all drawn.
    bool shown() const;
    // Surface, icon and badge all hidden.
    bool hidden() const;
};

// A billboard of width × height ad pixels; its component goes on last, as the slot builder does.
Billboard makeBillboard(engine::Engine& e, const std::string& name, int width, int height, float bidfloor = 0.5f,
                        const std::string& slotId = "slot-1");

// How the scripted exchange answers; tests change it before the flow reaches a step.
struct ExchangeScript {
    int adUnitStatus = 404;
    std::string adUnitBody = R"({"success":false,"message":"none","payload":["unit-0"],"code":404})";
    int agentStatus = 200;
    std::string agentBody = R"({"locationInfo":{"ip":"203.0.113.7"},"agent":"TestAgent/1.0"})";
    bool holdAgent = false;  // the lookup waits in its handler until agentHeld is released
    int bidStatus = 200;
    std::string bidBody;  // empty: a reply with one seat and the standard markup
    bool holdBid = false;
    int winStatus = 200;
    int pixelStatus = 200;
    int creativeStatus = 200;
    std::size_t creativeBytes = 0;  // more than the image's own: the image padded after its end to this length
};

// The ad service and the bidder on one loopback server. The bidder's standard markup names
// "/creative.png" and "/pixel?price=${AUCTION_PRICE}"; its nurl is "/win?price=${AUCTION_PRICE}".
class Exchange {
public:
    Exchange();
    ~Exchange();

    devserver::DevServer& server() { return *server_; }
    // Handlers call it too, so the address is read under the lock it was written under.
    std::string url(const std::string& path) const {
        const std::lock_guard lock(mutex_);
        return baseUrl_ + path;
    }
    // A bid reply with one seat and one bid with this markup and nurl.
    std::string bidReply(const std::string& adm, const std::string& nurl) const;
    std::string standardMarkup() const;

    void setScript(const ExchangeScript& script);
    ExchangeScript script() const;

    // Requests seen at `path`, in arrival order.
    std::vector<devserver::RecordedRequest> seen(const std::string& path) const;
    // Every path after the ad service's, in arrival order (bid, win, pixel, images).
    std::vector<std::string> bidderTargets() const;

    std::shared_ptr<kit_test::HeldReplies> agentHeld = std::make_shared<kit_test::HeldReplies>();
    std::shared_ptr<kit_test::HeldReplies> bidHeld = std::make_shared<kit_test::HeldReplies>();

private:
    mutable std::mutex mutex_;
    ExchangeScript script_;
    std::string baseUrl_;
    std::string png_;
    std::unique_ptr<devserver::DevServer> server_;
};

// An engine run with the kit's manager, its settings asset pointing at the exchange's bidder, and
// the ad service address set to the exchange.
class KitRun : public kit_test::EngineRun {
public:
    explicit KitRun(Exchange& exchange, const std::string& endpointPath = "/bid");
    ~KitRun();

    VorsaSdkScript::PersistantData settings;
};

inline constexpr const char* kCreativeWidthHeight = "8x4";  // the creative's size in pixels

}  // namespace display_test
