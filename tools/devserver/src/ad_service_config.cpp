/*
 * Turns the adService section of the configuration into the AdServiceConfig that the handlers
 * read. The Entry structs mirror the JSON through their fields() tables and keep a key that was
 * left out apart from one that was given; adUnitReply() and agentReply() then fill the gaps, and
 * fromJson() puts the parts together. Size keys and the games that clients name are checked there
 * too, and a violation throws ConfigError.
 */
#include "tools/devserver/ad_service_config.hpp"

#include "service_records.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <regex>
#include <tuple>
#include <vector>

namespace devserver {

namespace {

// Used when agentLookup has no agent key; null leaves the agent out instead.
constexpr const char* kDefaultAgent =
    "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Mobile Safari/537.36";
constexpr const char* kDefaultIp = "127.0.0.1";

struct ClientEntry {
    std::string client_id;
    std::string game_id;

    static constexpr auto fields() {
        return std::tuple{json::requiredField("client_id", &ClientEntry::client_id),
                          json::requiredField("game_id", &ClientEntry::game_id)};
    }
};

// success is true unless given, whatever the status, unlike in AdUnitEntry, where it follows the
// status.
struct VerificationEntry {
    HttpStatus status;
    bool success = true;
    PublisherRecord payload;

    static constexpr auto fields() {
        return std::tuple{json::field("status", &VerificationEntry::status),
                          json::field("success", &VerificationEntry::success),
                          json::field("payload", &VerificationEntry::payload)};
    }
};

// Missing keys follow the status: a 200 finds the ids, any other status none.
struct AdUnitEntry {
    HttpStatus status;
    // Optional so that adUnitReply() can tell a key that was left out from one given as false,
    // empty or 0.
    std::optional<bool> success;
    std::optional<std::string> message;
    std::vector<std::string> payload;
    std::optional<int> code;

    static constexpr auto fields() {
        return std::tuple{json::field("status", &AdUnitEntry::status), json::field("success", &AdUnitEntry::success),
                          json::field("message", &AdUnitEntry::message), json::field("payload", &AdUnitEntry::payload),
                          json::field("code", &AdUnitEntry::code)};
    }
};

struct GameEntry {
    VerificationEntry verification;
    std::map<std::string, AdUnitEntry> adUnits;

    static constexpr auto fields() {
        return std::tuple{json::field("verification", &GameEntry::verification),
                          json::field("adUnits", &GameEntry::adUnits)};
    }
};

// A missing part takes its default; a part given as null is left out of the reply.
struct AgentLookupEntry {
    HttpStatus status;
    // Three states: left out (omitted is false, value empty), null (omitted is true) and given
    // (value set).
    Omittable<LocationInfo> locationInfo;
    Omittable<std::string> agent;

    static constexpr auto fields() {
        return std::tuple{json::field("status", &AgentLookupEntry::status),
                          json::field("locationInfo", &AgentLookupEntry::locationInfo),
                          json::field("agent", &AgentLookupEntry::agent)};
    }
};

struct AdServiceEntry {
    std::vector<ClientEntry> clients;
    std::map<std::string, GameEntry> games;
    AgentLookupEntry agentLookup;

    static constexpr auto fields() {
        return std::tuple{json::field("clients", &AdServiceEntry::clients),
                          json::field("games", &AdServiceEntry::games),
                          json::field("agentLookup", &AdServiceEntry::agentLookup)};
    }
};

// Allows no leading zeros, because the handler looks sizes up as text made from two integers:
// "0300x250" could never match. where is the key's full path, for the message.
void checkSizeKey(const std::string& size, const std::string& where) {
    static const std::regex widthByHeight("(0|[1-9][0-9]*)x(0|[1-9][0-9]*)");
    if (!std::regex_match(size, widthByHeight)) {
        throw ConfigError(
            fmt::format("config: {} is not a size of the form WIDTHxHEIGHT (for example 300x250)", where));
    }
}

// An entry with only status 404 becomes {404, false, "No ad unit ids found", {}, 404}; one with
// only status 200 reports success with an empty payload. A given key wins even where it
// contradicts the status.
AdUnitReply adUnitReply(AdUnitEntry entry) {
    const int status = entry.status.code;
    return {status, entry.success.value_or(status == 200),
            entry.message.value_or(status == 200 ? "Ad unit ids found" : "No ad unit ids found"),
            std::move(entry.payload), entry.code.value_or(status)};
}

AgentReply agentReply(AgentLookupEntry entry) {
    AgentReply reply;
    reply.status = entry.status.code;
    if (!entry.locationInfo.omitted) {
        LocationInfo location;
        location.ip = kDefaultIp;
        // A given locationInfo is taken whole: the default IP isn't merged into it.
        reply.locationInfo = json::toJson(entry.locationInfo.value.value_or(location));
    }
    if (!entry.agent.omitted) {
        reply.agent = entry.agent.value.value_or(kDefaultAgent);
    }
    return reply;
}

}  // namespace

AdServiceConfig AdServiceConfig::fromJson(const ordered_json& section) {
    AdServiceEntry entry = readConfig<AdServiceEntry>(section, "adService");
    AdServiceConfig config;
    // Games go first, since the clients below are checked against config.games.
    for (auto& [gameId, game] : entry.games) {
        GameConfig built;
        built.verification = {game.verification.status.code, game.verification.success,
                              json::toJson(game.verification.payload)};
        for (auto& [size, reply] : game.adUnits) {
            checkSizeKey(size, fmt::format("adService.games.{}.adUnits.{}", gameId, size));
            built.adUnits.emplace(size, adUnitReply(std::move(reply)));
        }
        config.games.emplace(gameId, std::move(built));
    }
    for (std::size_t i = 0; i < entry.clients.size(); ++i) {
        ClientCredentials client{std::move(entry.clients[i].client_id), std::move(entry.clients[i].game_id)};
        // Without this check verifyClient() would accept the client and then throw from
        // games.at(), which answers 500. The message reads client.game_id because the entry's own
        // string has been moved from.
        if (!config.games.contains(client.game_id)) {
            throw ConfigError(fmt::format(
                "config: adService.clients[{}] names game \"{}\", which adService.games lacks", i, client.game_id));
        }
        config.clients.push_back(std::move(client));
    }
    config.agentLookup = agentReply(std::move(entry.agentLookup));
    return config;
}

}  // namespace devserver
