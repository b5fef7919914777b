#pragma once
// The publisher verification at the ad service, the class-wide verdict, and the cached lookup of
// the device's user agent and address.

#include <optional>
#include <string>

#include "adkit/services/network_call.hpp"
#include "adkit/services/records.hpp"

namespace engine {
class Engine;
}

namespace VorsaSdkScript {

class Clientstat {
public:
    static bool IsVerified;  // the service's verdict at the last verification
    static std::string AdUnitId;
    static void resetClassState();
};

class ClientVerification {
public:
    ClientVerificationStatus clientStat;
    std::string m_AdunitID;
    std::string m_ORTBEndpoint;  // entry 0 of the reply's DSPEndpoints
    bool IsVerified = false;     // the reply was received, parsed and carried an endpoint
    // Whose ad service address and log the verification uses; without one it fails (reported on
    // standard error).
    engine::Engine* engine = nullptr;

    // Never throws: a failure is logged and reported through both flags.
    void VerifyClientAndGame(const std::string& client_id, const std::string& game_id);

private:
    NetworkCall net;
};

class userAgentDataClass {
public:
    // Each looks the two texts up on first use (one blocking GET) and then returns its cache.
    // A reply without an agent gives " "; a lookup failure, or a reply without an address,
    // is thrown to the caller.
    std::string _userAgent();
    std::string _ipAddress();

    // Whose ad service address the lookup uses; without one the lookup fails (thrown).
    engine::Engine* engine = nullptr;

private:
    void lookUp();
    UserAgentApi userAgentApi;
    NetworkCall net;
    std::optional<std::string> userAgent;
    std::optional<std::string> ipAddress;
};

}  // namespace VorsaSdkScript
