#include "adkit/services/persistant_data.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/device_info.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"

namespace VorsaSdkScript {

void PersistantData::GETCall() {
    OS = engine::operatingSystemDescription();
    ApplicationBundle = engine ? engine->application().identifier : std::string();
    deviceUniqueIdentifier = engine::deviceUniqueIdentifier(ApplicationBundle);
}

void PersistantData::VerifyAndValidate() {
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
    ClientVerified = Clientstat::IsVerified;
}

PersistantData PersistantData::load(const std::filesystem::path& file) {
    const std::optional<std::string> text = engine::readFile(file);
    if (!text) throw std::runtime_error(fmt::format("cannot read the ad kit settings {}", file.string()));
    try {
        return json::fromText<PersistantData>(*text);
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("the ad kit settings {} are not valid: {}", file.string(), e.what()));
    }
}

void PersistantData::save(const std::filesystem::path& file) const {
    if (std::string error = engine::writeFileAtomically(file, json::toJson(*this).dump(2) + "\n"); !error.empty())
        throw std::runtime_error("the ad kit settings were not saved: " + error);
}

}  // namespace VorsaSdkScript
