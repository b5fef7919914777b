/*
 * Answers client verification, ad unit id lookup and agent info from a fixed AdServiceConfig.
 * mount() has to run before any request is handled, since it stores the address that
 * verifyClient() expands into the endpoints. The two POST handlers parse the body first, and a
 * BadRequest from that becomes a 400 in the router. The handlers only read config_ and address_,
 * so they take no lock.
 */
#include "tools/devserver/ad_service.hpp"

#include "tools/devserver/http_json.hpp"

#include "adkit/services/records.hpp"
#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace devserver {

namespace {

// Finds the game, then the "WIDTHxHEIGHT" key in it; null when either is missing. The result
// points into config, so it is valid only while config stays unchanged.
const AdUnitReply* findAdUnit(const AdServiceConfig& config, const std::string& gameId, const std::string& size) {
    const auto game = config.games.find(gameId);
    if (game == config.games.end()) {
        return nullptr;
    }
    const auto reply = game->second.adUnits.find(size);
    return reply == game->second.adUnits.end() ? nullptr : &reply->second;
}

}  // namespace

void AdService::mount(Routes& routes) {
    address_ = &routes.address();
    routes.post(kVerifyClientPath,
                [this](const Request& request, Response& response) { verifyClient(request, response); });
    routes.post(kAdUnitIdsPath, [this](const Request& request, Response& response) { adUnitIds(request, response); });
    routes.get(kAgentInfoPath, [this](const Request&, Response& response) { agentInfo(response); });
}

void AdService::verifyClient(const Request& request, Response& response) const {
    const ordered_json body = parseJsonObject(request.body);
    const std::string clientId = requireText(body, "client_id");
    const std::string gameId = requireText(body, "game_id");
    const bool known = std::any_of(config_.clients.begin(), config_.clients.end(), [&](const ClientCredentials& c) {
        return c.client_id == clientId && c.game_id == gameId;
    });
    if (!known) {
        sendJson(response, 401, errorBody("Unknown client_id or game_id"));
        return;
    }
    // at() finds the game because AdServiceConfig::fromJson refuses a client whose game isn't
    // configured.
    const VerificationReply& reply = config_.games.at(gameId).verification;
    // A copy, because worker threads share config_; the macro is expanded per reply, once the port
    // is known.
    ordered_json payload = reply.payload;
    for (ordered_json& endpoint : payload["DSPEndpoints"]) {
        endpoint = address_->expand(endpoint.get<std::string>());
    }
    sendJson(response, reply.status, {{"success", reply.success}, {"payload", payload}});
}

void AdService::adUnitIds(const Request& request, Response& response) const {
    const ordered_json body = parseJsonObject(request.body);
    const int height = requireInteger(body, "height");
    const int width = requireInteger(body, "width");
    const std::string gameId = requireText(body, "game_id");
    // Width comes first, so width 300 and height 250 look up "300x250", the form checkSizeKey
    // demands of the configuration.
    const std::string size = fmt::format("{}x{}", width, height);

    const AdUnitReply* found = findAdUnit(config_, gameId, size);
    using VorsaSdkScript::Api::APIResponseJson;
    if (!found) {
        const APIResponseJson missing{
            false, fmt::format("No ad unit ids for game_id \"{}\" at {}", gameId, size), {}, 404};
        sendJson(response, 404, engine::json::toJson(missing));
        return;
    }
    sendJson(response, found->status,
             engine::json::toJson(APIResponseJson{found->success, found->message, found->payload, found->code}));
}

void AdService::agentInfo(Response& response) const {
    const AgentReply& reply = config_.agentLookup;
    // Starts as an object so that a reply with both parts left out is {} and not null.
    ordered_json body = ordered_json::object();
    if (reply.locationInfo) {
        body["locationInfo"] = *reply.locationInfo;
    }
    if (reply.agent) {
        body["agent"] = *reply.agent;
    }
    sendJson(response, reply.status, body);
}

}  // namespace devserver
