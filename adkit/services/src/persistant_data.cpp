#include "adkit/services/persistant_data.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "engine/device_info.hpp"
#include "engine/engine.hpp"

namespace VorsaSdkScript {

const std::string AdTagLayerClass::Layer = "m_VorsaAdLayer";
const std::string AdTagLayerClass::Tag = "m_VorsaAdTag";

void PersistantData::GETCall() {
    OS = engine::operatingSystemDescription();
    engine::Engine* e = engine::Engine::current();
    ApplicationBundle = e ? e->application().identifier : engine::Application{}.identifier;
    deviceUniqueIdentifier = engine::deviceUniqueIdentifier(ApplicationBundle);
}

void PersistantData::VerifyAndValidate() {
    client.VerifyClientAndGame(ClientId, GameID);
    if (client.IsVerified) {
        ORTBEndPoint = client.m_ORTBEndpoint;
        Android = client.clientStat.payload.androidAppID;
        IOS = client.clientStat.payload.iosAppID;
        engine::logMessage("Verification Complete");
    } else {
        engine::logMessage("Verification Failed");
    }
    ClientVerified = Clientstat::IsVerified;
}

PersistantData PersistantData::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot read the ad kit settings {}", file.string()));
    std::stringstream text;
    text << in.rdbuf();
    try {
        return json::fromText<PersistantData>(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("the ad kit settings {} are not valid: {}", file.string(), e.what()));
    }
}

void PersistantData::save(const std::filesystem::path& file) const {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(fmt::format("cannot write the ad kit settings {}", tmp.string()));
        out << json::toJson(*this).dump(2) << "\n";
        if (!out.flush()) throw std::runtime_error(fmt::format("cannot write the ad kit settings {}", tmp.string()));
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw std::runtime_error(fmt::format("cannot replace the ad kit settings {}: {}", file.string(), ec.message()));
}

}  // namespace VorsaSdkScript
