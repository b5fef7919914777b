#pragma once
// The kit's settings asset: the publisher's identifiers, device and application facts, and what
// the publisher verification returned. Kept as a JSON file in the game's assets; loaded when the
// game starts, written back by the tooling after GETCall and VerifyAndValidate. A save keeps the
// keys of the loaded file that this class does not declare, where they were.

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "adkit/services/ad_types.hpp"
#include "adkit/services/client_verification.hpp"

namespace engine {
class Engine;
}

// adUnitID: a JSON object keyed by the sizes' enumerator names, in the enumeration's order. A key
// that names no size is a read error, so a save can never drop it.
template <>
struct engine::json::Codec<std::map<VorsaSdkScript::ImageRatio, std::string>> {
    static constexpr bool readable = true;
    static Value write(const std::map<VorsaSdkScript::ImageRatio, std::string>& units);
    [[nodiscard]] static bool read(const Value& json, std::map<VorsaSdkScript::ImageRatio, std::string>& out,
                                   const FieldPath& path);
};

namespace VorsaSdkScript {

class PersistantData {
public:
    std::string GameID;
    std::string ClientId;
    std::string Android;
    std::string IOS;
    std::string deviceUniqueIdentifier;
    std::string userAgent;
    std::string ApplicationBundle;
    std::string OS;
    std::string ORTBEndPoint;
    bool ClientVerified = false;
    std::map<ImageRatio, std::string> adUnitID;
    // The ad service's base address as the asset sets it (empty: use the default).
    std::string adServiceBaseUrl;
    // Not part of the asset: the engine whose application facts, ad service address and log
    // GETCall and VerifyAndValidate use. Without one, GETCall leaves the bundle empty and the
    // verification fails.
    engine::Engine* engine = nullptr;

    // Fills OS, ApplicationBundle and deviceUniqueIdentifier from the device; no network call.
    void GETCall();
    // Verifies ClientId and GameID at the ad service and copies the results in.
    void VerifyAndValidate();

    // Throws std::runtime_error naming the file when it cannot be read or is not a settings object.
    static PersistantData load(const std::filesystem::path& file);
    // Written atomically (temporary file, fsync, rename); throws std::runtime_error when it fails.
    void save(const std::filesystem::path& file) const;

    static constexpr auto fields() {
        return std::tuple{json::field("GameID", &PersistantData::GameID),
                          json::field("ClientId", &PersistantData::ClientId),
                          json::field("Android", &PersistantData::Android),
                          json::field("IOS", &PersistantData::IOS),
                          json::field("deviceUniqueIdentifier", &PersistantData::deviceUniqueIdentifier),
                          json::field("userAgent", &PersistantData::userAgent),
                          json::field("ApplicationBundle", &PersistantData::ApplicationBundle),
                          json::field("OS", &PersistantData::OS),
                          json::field("ORTBEndPoint", &PersistantData::ORTBEndPoint),
                          json::field("ClientVerified", &PersistantData::ClientVerified),
                          json::field("adUnitID", &PersistantData::adUnitID),
                          json::field("adServiceBaseUrl", &PersistantData::adServiceBaseUrl)};
    }

private:
    ClientVerification client;
    // The file as loaded (null for a new asset): save() writes the declared fields over it.
    json::Value loaded_;
};

}  // namespace VorsaSdkScript
