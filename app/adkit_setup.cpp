#include "adkit_setup.hpp"

#include <cstdio>

#include "adkit/services/ad_service.hpp"
#include "engine/engine.hpp"

std::filesystem::path adkitSettingsFile(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    return std::filesystem::path(RACER_ASSETS_DIR) / "adkit" / "PersistantData.json";
}

VorsaSdkScript::PersistantData loadAdkitSettings(const std::filesystem::path& file, const std::string& baseUrlOption) {
    auto settings = VorsaSdkScript::PersistantData::load(file);
    VorsaSdkScript::AdServiceAddress::configure(baseUrlOption, settings.adServiceBaseUrl);
    return settings;
}

int runAdkitVerify(const std::filesystem::path& file, const std::string& baseUrlOption) {
    engine::Engine engine;
    auto print = engine.log().subscribe([](const std::string& message, const std::string&, engine::LogType type) {
        std::printf("log %s %s\n", engine::logTypeName(type), message.c_str());
    });
    try {
        auto settings = loadAdkitSettings(file, baseUrlOption);
        std::printf("adkit: verifying at %s\n", VorsaSdkScript::AdServiceAddress::baseUrl().c_str());
        settings.GETCall();
        settings.VerifyAndValidate();
        settings.save(file);
        std::printf("adkit: settings saved to %s (client verified: %s)\n", file.string().c_str(),
                    settings.ClientVerified ? "yes" : "no");
        return settings.ClientVerified ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "racer: %s\n", e.what());
        return 2;
    }
}
