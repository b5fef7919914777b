/*
 * Turns the "adService" section into the configuration that the ad service answers from, throwing
 * ConfigError at the first thing it can't accept. Each reader wraps its JSON object in a
 * ConfigReader, which rejects unknown keys, and passes the path of nested values down so that an
 * error names the exact place. Games are read before clients, because each client is checked
 * against them. Missing parts take defaults, so an empty section gives a service that knows no
 * clients and no games.
 */
#include "devserver/ad_service_config.hpp"

#include "service_records.hpp"

#include <fmt/format.h>

#include <regex>

namespace devserver {

namespace {

constexpr const char* kDefaultAgent =
    "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Mobile Safari/537.36";
constexpr const char* kDefaultIp = "127.0.0.1";

ClientCredentials readClient(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"client_id", "game_id"});
    // Tested with find() because text() would turn a missing id into an empty one without
    // complaint. An id of the wrong type passes here and is refused by text() below.
    if (!in.find("client_id") || !in.find("game_id")) {
        throw ConfigError(fmt::format("config: {} needs both client_id and game_id", where));
    }
    return {in.text("client_id", ""), in.text("game_id", "")};
}

VerificationReply readVerification(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"status", "success", "payload"});
    // success doesn't follow status here, unlike in readAdUnit: a configured status of 500 alone
    // still answers with success true.
    return {in.status("status", 200), in.boolean("success", true),
            buildRecord(payloadFields(), in.find("payload"), in.pathOf("payload"))};
}

AdUnitReply readAdUnit(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"status", "success", "message", "payload", "code"});
    AdUnitReply reply;
    // Status is read first because the other defaults derive from it. {"status": 404} alone gives
    // success false, the message "No ad unit ids found", an empty payload and code 404.
    reply.status = in.status("status", 200);
    reply.success = in.boolean("success", reply.status == 200);
    reply.message = in.text("message", reply.status == 200 ? "Ad unit ids found" : "No ad unit ids found");
    reply.payload = in.textList("payload");
    reply.code = in.integer("code", reply.status);
    return reply;
}

// Allows just the spelling that AdService::adUnitIds builds from two integers, since any other key
// would never be found. "0x0" passes; "0300x250" and "300X250" don't.
void checkSizeKey(const std::string& size, const std::string& where) {
    static const std::regex widthByHeight("(0|[1-9][0-9]*)x(0|[1-9][0-9]*)");
    if (!std::regex_match(size, widthByHeight)) {
        throw ConfigError(
            fmt::format("config: {} is not a size of the form WIDTHxHEIGHT (for example 300x250)", where));
    }
}

GameConfig readGame(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"verification", "adUnits"});
    GameConfig game;
    game.verification = readVerification(in.object("verification"), in.pathOf("verification"));
    // object() returns a reference that outlives the loop, even for a missing key, so items()
    // doesn't refer to a dead temporary.
    for (const auto& [size, reply] : in.object("adUnits").items()) {
        const std::string path = fmt::format("{}.{}", in.pathOf("adUnits"), size);
        checkSizeKey(size, path);
        game.adUnits.emplace(size, readAdUnit(reply, path));
    }
    return game;
}

// A missing part takes its default; a part given as null is left out of the reply.
AgentReply readAgentLookup(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"status", "locationInfo", "agent"});
    AgentReply reply;
    reply.status = in.status("status", 200);
    // find() tells a missing key (null pointer) from a key given as null (pointer to a null
    // value), and the two lead to different replies.
    const ordered_json* location = in.find("locationInfo");
    if (!location) {
        const ordered_json defaultLocation = {{"ip", kDefaultIp}};
        reply.locationInfo = buildRecord(locationInfoFields(), &defaultLocation, in.pathOf("locationInfo"));
    } else if (!location->is_null()) {
        reply.locationInfo = buildRecord(locationInfoFields(), location, in.pathOf("locationInfo"));
    }
    const ordered_json* agent = in.find("agent");
    if (!agent) {
        reply.agent = kDefaultAgent;
    } else if (!agent->is_null()) {
        reply.agent = expectText(*agent, in.pathOf("agent"));
    }
    return reply;
}

}  // namespace

AdServiceConfig AdServiceConfig::fromJson(const ordered_json& section) {
    const ConfigReader in(section, "adService", {"clients", "games", "agentLookup"});
    AdServiceConfig config;
    for (const auto& [gameId, game] : in.object("games").items()) {
        config.games.emplace(gameId, readGame(game, fmt::format("{}.{}", in.pathOf("games"), gameId)));
    }
    const ordered_json& clients = in.array("clients");
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::string where = fmt::format("{}[{}]", in.pathOf("clients"), i);
        ClientCredentials client = readClient(clients[i], where);
        // AdService::verifyClient relies on this check when it looks up a known client's game with
        // at().
        if (!config.games.contains(client.game_id)) {
            throw ConfigError(
                fmt::format("config: {} names game \"{}\", which adService.games lacks", where, client.game_id));
        }
        config.clients.push_back(std::move(client));
    }
    config.agentLookup = readAgentLookup(in.object("agentLookup"), in.pathOf("agentLookup"));
    return config;
}

}  // namespace devserver
