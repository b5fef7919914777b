/*
 * Sets the stage for the billboard tests: small billboards, a loopback server that answers as ad
 * service and bidder, and an engine run that is pointed at that server. An Exchange is created
 * first, then a KitRun that copies its address into the settings, then the billboards in the run's
 * engine. The server's handlers read the script afresh for each request, so a test can change
 * later answers while a flow is under way. A mutex guards the script and the base address, which
 * both the test and the handlers use.
 */
#include "display_test_support.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "adkit/services/ad_service.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/text_mesh.hpp"
#include "test_images.hpp"

namespace display_test {

using VorsaSdkScript::Display::VorsaAdRequest;

bool Billboard::shown() const { return surface->enabled() && icon->enabled() && badge->enabled(); }
// Not the opposite of shown: when only some of the three are drawn, both are false, so a test for
// either one also catches a half-finished change.
bool Billboard::hidden() const { return !surface->enabled() && !icon->enabled() && !badge->enabled(); }

namespace {

engine::MeshRenderer& addQuad(engine::GameObject& object, float w, float h) {
    object.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(w, h);
    auto& renderer = object.addComponent<engine::MeshRenderer>();
    // A new material for each quad, despite its name, so a pointer comparison tells one renderer's
    // material from another's.
    renderer.setSharedMaterial(std::make_shared<engine::Material>("shared billboard"));
    return renderer;
}

}  // namespace

Billboard makeBillboard(engine::Engine& e, const std::string& name, int width, int height, float bidfloor,
                        const std::string& slotId) {
    Billboard b;
    b.object = &e.createObject(name);
    b.surface = &addQuad(*b.object, 3, 2.5f);
    // Kept before the slot component exists, so a test can later compare it with what the surface
    // carries.
    b.sharedMaterial = b.surface->sharedMaterial();
    b.icon = &addQuad(e.createObject("logo", b.object), 0.5f, 0.5f);
    b.badge = &addQuad(e.createObject("AdChoices", b.object), 0.2f, 0.2f);
    e.createObject("text", b.object).addComponent<engine::TextMesh>();
    // The engine is not stepped in here, so the fields below are set before the component's first
    // frame.
    b.slot = &b.object->addComponent<VorsaAdRequest>();
    b.slot->width = width;
    b.slot->height = height;
    b.slot->bidfloor = bidfloor;
    b.slot->AdSlotId = slotId;
    return b;
}

Exchange::Exchange() {
    // Encoded before the server starts and not changed afterwards, so the handlers can read it
    // without the lock.
    png_ = engine::http::test::encodePng(engine::http::test::patternImage(8, 4));
    server_ = kit_test::startServer([this](devserver::Routes& routes) {
        // The handlers outlive this constructor, so each one captures this local helper by value.
        auto reply = [](devserver::Response& response, int status, const std::string& body, const char* type) {
            response.status = status;
            response.set_content(body, type);
        };
        routes.post(std::string(VorsaSdkScript::kAdUnitIdsPath), [this, reply](const auto&, auto& response) {
            const ExchangeScript s = script();
            reply(response, s.adUnitStatus, s.adUnitBody, "application/json");
        });
        routes.get(std::string(VorsaSdkScript::kAgentInfoPath), [this, reply](const auto&, auto& response) {
            const ExchangeScript s = script();
            // The script was copied before the wait, so a script set while the request is held
            // does not alter this answer; it applies from the next request on.
            if (s.holdAgent) agentHeld->hold();
            reply(response, s.agentStatus, s.agentBody, "application/json");
        });
        routes.post("/bid", [this, reply](const auto&, auto& response) {
            const ExchangeScript s = script();
            if (s.holdBid) bidHeld->hold();
            // url takes the mutex itself, and std::mutex must not be locked twice by one thread.
            // This works because script has already released it.
            reply(response, s.bidStatus,
                  s.bidBody.empty() ? bidReply(standardMarkup(), url("/win?price=${AUCTION_PRICE}")) : s.bidBody,
                  "application/json");
        });
        routes.get("/win", [this, reply](const auto&, auto& response) {
            reply(response, script().winStatus, "", "text/plain");
        });
        routes.get("/pixel", [this, reply](const auto&, auto& response) {
            reply(response, script().pixelStatus, "", "image/gif");
        });
        routes.get("/creative.*", [this, reply](const auto&, auto& response) {
            const ExchangeScript now = script();
            std::string body = png_;
            // Only lengthens: a value up to the image's own size leaves it whole. The padding goes
            // into this reply's copy, not into png_.
            if (now.creativeBytes > body.size()) body.resize(now.creativeBytes, '\0');
            reply(response, now.creativeStatus, body, "image/png");
        });
        routes.get("/other.png",
                   [this, reply](const auto&, auto& response) { reply(response, 200, png_, "image/png"); });
    });
    // The server is already running here, and its handlers may read the address through url.
    const std::lock_guard lock(mutex_);
    baseUrl_ = server_->baseUrl();
}

Exchange::~Exchange() {
    // A handler still waiting in hold could keep the server from finishing, so both are released
    // before it is stopped.
    agentHeld->release();
    bidHeld->release();
    server_->stop();
}

std::string Exchange::bidReply(const std::string& adm, const std::string& nurl) const {
    nlohmann::ordered_json bid = {{"id", "b1"}, {"impid", "slot-1"}, {"price", 1.25}, {"adm", adm}, {"nurl", nurl}};
    nlohmann::ordered_json reply = {
        {"id", "r1"}, {"cur", "USD"}, {"seatbid", {{{"seat", "s1"}, {"bid", nlohmann::ordered_json::array({bid})}}}}};
    return reply.dump();
}

std::string Exchange::standardMarkup() const {
    // The addresses go in as arguments, so the braces of ${AUCTION_PRICE} are not read as format
    // fields and reach the markup as written.
    return fmt::format(R"(<div><img src="{}"><img src="{}" width="1"></div>)", url("/creative.png"),
                       url("/pixel?price=${AUCTION_PRICE}"));
}

void Exchange::setScript(const ExchangeScript& script) {
    std::lock_guard lock(mutex_);
    script_ = script;
}

ExchangeScript Exchange::script() const {
    std::lock_guard lock(mutex_);
    return script_;
}

std::vector<devserver::RecordedRequest> Exchange::seen(const std::string& path) const {
    std::vector<devserver::RecordedRequest> out;
    for (auto& r : server_->requests()) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

std::vector<std::string> Exchange::bidderTargets() const {
    std::vector<std::string> out;
    for (auto& r : server_->requests()) {
        // Leaves out just the two ad service paths, so a request to an unexpected path also shows
        // up in the result.
        if (r.path != VorsaSdkScript::kAdUnitIdsPath && r.path != VorsaSdkScript::kAgentInfoPath)
            out.push_back(r.target);
    }
    return out;
}

KitRun::KitRun(Exchange& exchange, const std::string& endpointPath) {
    // The manager's class state outlasts a single engine, so it is cleared before the new manager
    // is created and again in the destructor.
    VorsaSdkScript::VorsaAdManager::resetClassState();
    engine().application().identifier = "com.example.racer";
    engine().extension<VorsaSdkScript::AdServiceAddress>().setBaseUrl(exchange.server().baseUrl());
    settings.GameID = "game-1";
    // A path such as "/bid" is completed with the exchange's address. Anything else is used as
    // written, so a test can name another endpoint or an unusable one.
    settings.ORTBEndPoint = endpointPath.starts_with("/") ? exchange.url(endpointPath) : endpointPath;
    // The manager gets a pointer to the member, not a copy, so a test can still change settings
    // after construction.
    engine().createObject("AdManager").addComponent<VorsaSdkScript::VorsaAdManager>().persiData = &settings;
}

KitRun::~KitRun() { VorsaSdkScript::VorsaAdManager::resetClassState(); }

}  // namespace display_test
