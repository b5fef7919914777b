#pragma once

#include "tools/devserver/config_file.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// A client id and game id pair that the verification accepts.
struct ClientCredentials {
    std::string client_id;
    std::string game_id;
};

// The verification reply for one game.
struct VerificationReply {
    int status = 200;      // HTTP status; the body is the same whatever it is
    bool success = true;   // the service's verdict
    ordered_json payload;  // the publisher's record, keys in declaration order
};

// The ad-unit lookup reply for one game and size.
struct AdUnitReply {
    int status = 200;
    bool success = true;
    std::string message;
    std::vector<std::string> payload;
    int code = 200;
};

// The agent lookup reply. An absent part is left out of the reply.
struct AgentReply {
    int status = 200;
    std::optional<ordered_json> locationInfo;
    std::optional<std::string> agent;
};

struct GameConfig {
    VerificationReply verification;
    std::map<std::string, AdUnitReply> adUnits;  // keyed "WIDTHxHEIGHT"
};

// What the ad service answers; the "adService" section of the dev server's configuration
// (tools/devserver/README.md describes every key).
struct AdServiceConfig {
    std::vector<ClientCredentials> clients;
    std::map<std::string, GameConfig> games;  // keyed by game id
    AgentReply agentLookup;

    // Throws ConfigError naming the key at fault.
    static AdServiceConfig fromJson(const ordered_json& section);
};

}  // namespace devserver
