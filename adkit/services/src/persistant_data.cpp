/*
 * Loads, refreshes and saves the ad kit's settings asset. load keeps the parsed document beside
 * the typed members, and save lays the members over it, so keys this class does not know survive a
 * round trip. Between the two, GETCall fills in the device details and VerifyAndValidate copies
 * over what the service replied. The codec at the top stores the map of ad units under ratio names
 * instead of enumeration numbers.
 */
#include "adkit/services/persistant_data.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/device_info.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/file_io.hpp"

engine::json::Value engine::json::Codec<std::map<VorsaSdkScript::ImageRatio, std::string>>::write(
    const std::map<VorsaSdkScript::ImageRatio, std::string>& units) {
    // Starts as an object so that an empty map is written as {} and not as null, which read below
    // would refuse.
    Value object = Value::object();
    for (const auto& [ratio, unit] : units) object[VorsaSdkScript::imageRatioName(ratio)] = unit;
    return object;
}

bool engine::json::Codec<std::map<VorsaSdkScript::ImageRatio, std::string>>::read(
    const Value& json, std::map<VorsaSdkScript::ImageRatio, std::string>& out, const FieldPath& path) {
    if (!json.is_object()) return detail::wrongType(path, "object", json);
    out.clear();
    for (const auto& [key, value] : json.items()) {
        const FieldPath at(path, key);
        const std::optional<VorsaSdkScript::ImageRatio> ratio = VorsaSdkScript::imageRatioNamed(key);
        // Stricter than the service replies: an unknown ratio name is an error that carries its
        // path, so a misspelt key in the asset is reported instead of dropped.
        if (!ratio) throw ReadError(at.text(), "is not an image ratio's name");
        detail::readValue(value, out[*ratio], at);
    }
    return true;
}

namespace VorsaSdkScript {

void PersistantData::GETCall() {
    OS = engine::operatingSystemDescription();
    ApplicationBundle = engine ? engine->application().identifier : std::string();
    // Derived from the bundle name, so ApplicationBundle has to be set first.
    deviceUniqueIdentifier = engine::deviceUniqueIdentifier(ApplicationBundle);
}

void PersistantData::VerifyAndValidate() {
    // VerifyClientAndGame fails without an engine, so the client gets this object's engine before
    // the call.
    client.engine = engine;
    engine::Log* log = engine ? &engine->log() : nullptr;
    client.VerifyClientAndGame(ClientId, GameID);
    if (client.IsVerified) {
        ORTBEndPoint = client.m_ORTBEndpoint;
        Android = client.clientStat.payload.androidAppID;
        IOS = client.clientStat.payload.iosAppID;
        engine::logTo(log, engine::LogType::Log, "Verification Complete");
    } else {
        engine::logTo(log, engine::LogType::Log, "Verification Failed");
    }
    // Set on both paths and taken from the service's verdict, so it can be false although the
    // branch above stored a new endpoint.
    ClientVerified = Clientstat::IsVerified;
}

PersistantData PersistantData::load(const std::filesystem::path& file) {
    const std::string text = engine::readRequiredFile(file, "the ad kit settings");
    try {
        const json::Value document = json::parse(text);
        PersistantData settings = json::fromJson<PersistantData>(document);
        // Kept for save, which starts from this document.
        settings.loaded_ = document;
        return settings;
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("the ad kit settings {} are not valid: {}", file.string(), e.what()));
    }
}

void PersistantData::save(const std::filesystem::path& file) const {
    // What earlier saves cut short left beside the file goes first.
    engine::removeStaleTemporaries(file);
    // Settings that were not loaded from an object start from an empty one. With {"a":1,"x":2}
    // loaded and a now 5, the file gets a as 5 and x still as 2.
    json::Value document = loaded_.is_object() ? loaded_ : json::Value::object();
    const json::Value fields = json::toJson(*this);
    for (const auto& [key, value] : fields.items()) document[key] = value;
    if (std::string error = engine::writeFileAtomically(file, document.dump(2) + "\n"); !error.empty())
        throw std::runtime_error("the ad kit settings were not saved: " + error);
}

}  // namespace VorsaSdkScript
