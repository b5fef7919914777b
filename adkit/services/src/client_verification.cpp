/*
 * Checks the publisher's credentials with the ad service, and looks up the device's user agent and
 * address. Both paths go through the blocking net member and then read its stored response. The
 * verification catches standard exceptions and reports through flags and the log, while the lookup
 * lets them reach its caller. Clientstat holds the verdict for the whole process; the lookup
 * caches its results per object.
 */
#include "adkit/services/client_verification.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "adkit/services/ad_service.hpp"
#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace VorsaSdkScript {

bool Clientstat::IsVerified = false;
std::string Clientstat::AdUnitId;

void Clientstat::resetClassState() {
    IsVerified = false;
    AdUnitId.clear();
}

// Sends the two ids and keeps the reply in clientStat. On failure both flags become false, but
// m_ORTBEndpoint keeps its earlier value.
void ClientVerification::VerifyClientAndGame(const std::string& client_id, const std::string& game_id) {
    engine::Log* log = engine ? &engine->log() : nullptr;
    try {
        // Thrown inside the try block, so a missing engine ends in the same failure path as a bad
        // reply.
        if (!engine) throw std::logic_error("no engine to verify with");
        CredentialsManager credentials{client_id, game_id};
        net.POSTCall(engine->extension<AdServiceAddress>().url(kVerifyClientPath), json::toText(credentials));
        clientStat = json::fromOutsideText<ClientVerificationStatus>(*net.POSTResponse);
        const auto& endpoints = clientStat.payload.DSPEndpoints;
        if (endpoints.empty()) throw std::runtime_error("the verification reply carries no DSP endpoint");
        m_ORTBEndpoint = endpoints.front();
        // The two flags can differ. The static one is the service's verdict; the member says that
        // a reply with an endpoint arrived. With success false and one endpoint they are false and
        // true.
        Clientstat::IsVerified = clientStat.success;
        IsVerified = true;
        engine::logTo(log, engine::LogType::Log, "<size=16><color=Green><b>Client is verified </b></color></size>");
    } catch (const std::exception& e) {
        engine::logTo(log, engine::LogType::Log,
                      fmt::format("ClientVerificationClass Exception {}: {}",
                                  engine::detail::unqualifiedTypeName(typeid(e)), e.what()));
        IsVerified = false;
        Clientstat::IsVerified = false;
        engine::logTo(log, engine::LogType::Log,
                      "<color=Yellow>Client or Game is Wrong. Please Check your credentials</color>");
    }
}

void userAgentDataClass::lookUp() {
    if (!engine) throw std::logic_error("no engine to look the user agent up with");
    net.GETCall(engine->extension<AdServiceAddress>().url(kAgentInfoPath));
    // An empty reply, or JSON null, is no record: the agent becomes " " and the address is missing.
    const std::string& body = *net.GETResponse;
    // Tested before parsing, because blank text is not valid JSON and json::parse would reject it.
    const bool blank = body.find_first_not_of(" \t\r\n") == std::string::npos;
    const json::Value reply = blank ? json::Value() : json::parse(body);
    userAgentApi = reply.is_null() ? UserAgentApi{} : json::fromOutsideJson<UserAgentApi>(reply);
    userAgent = userAgentApi.agent.value_or(" ");
    // userAgent is already set here, so after this throw _userAgent answers from its cache while
    // _ipAddress sends a new request.
    if (!userAgentApi.locationInfo || !userAgentApi.locationInfo->ip)
        throw std::runtime_error("the ad service's agent reply has no device address");
    ipAddress = *userAgentApi.locationInfo->ip;
}

std::string userAgentDataClass::_userAgent() {
    if (!userAgent) lookUp();
    return *userAgent;
}

std::string userAgentDataClass::_ipAddress() {
    if (!ipAddress) lookUp();
    return *ipAddress;
}

}  // namespace VorsaSdkScript
