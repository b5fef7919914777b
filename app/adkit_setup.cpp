/*
 * Connects the ad kit and the native-ads client to the program's options. Start-up loads the
 * settings asset and configures the service address from it. The verify tool does the same with an
 * engine of its own, then refreshes, verifies and saves the asset, and turns the outcome into an
 * exit status.
 */
#include "adkit_setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "adkit/services/ad_service.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "menus/personalised_ads.hpp"
#include "product.hpp"

std::filesystem::path adkitSettingsFile(const std::string& chosen, const std::filesystem::path& assetsRoot) {
    if (!chosen.empty()) return chosen;
    return assetsRoot / "adkit" / "PersistantData.json";
}

VorsaSdkScript::PersistantData loadAdkitSettings(engine::Engine& engine, const std::filesystem::path& file,
                                                 const std::string& baseUrlOption) {
    auto settings = VorsaSdkScript::PersistantData::load(file);
    // GETCall and VerifyAndValidate read this pointer. Without it the bundle name stays empty and
    // the verification fails. The engine must outlive the returned settings.
    settings.engine = &engine;
    engine.extension<VorsaSdkScript::AdServiceAddress>().configure(baseUrlOption, settings.adServiceBaseUrl);
    return settings;
}

std::string configureNativeAds(engine::Engine& engine, const RunOptions& options, bool windowed) {
    engine::nativeads::ClientSettings settings;
    const char* fromEnvironment = std::getenv(product::kNativeAdsUrlVariable);
    // The command line wins over the environment, and a variable that is set but empty counts as
    // unset, so the default address is used.
    if (!options.nativeAdsUrl.empty()) settings.networkUrl = options.nativeAdsUrl;
    else if (fromEnvironment && *fromEnvironment) settings.networkUrl = fromEnvironment;
    else settings.networkUrl = product::kNativeAdsDefaultUrl;
    settings.userAgentProduct = product::kUserAgentProduct;
    settings.testAds = options.testAds;
    settings.openLinks = windowed;
    engine::nativeads::Client& client = engine::nativeads::client(engine);
    client.configure(std::move(settings));
    // Applied after configure has given the client its settings; the privacy signals follow last,
    // and their refusal text is the result.
    applyPersonalisedAds(engine);
    return client.setPrivacy(options.privacy);
}

// Returns 0 when the service accepts the client, 1 when it does not or the verification fails, and
// 2 when loading or saving throws.
int runAdkitVerify(const std::filesystem::path& file, const std::string& baseUrlOption) {
    engine::Engine engine;
    // Comes before GETCall, which takes the bundle name from this same application object.
    product::describe(engine.application());
    // The kit tells of its progress and failures through the engine log, so they are printed here
    // for whoever runs the tool.
    auto print = engine.log().subscribe([](const std::string& message, const std::string&, engine::LogType type) {
        std::printf("log %s %s\n", engine::logTypeName(type), message.c_str());
    });
    try {
        auto settings = loadAdkitSettings(engine, file, baseUrlOption);
        const std::string address =
            VorsaSdkScript::displayedAddress(engine.extension<VorsaSdkScript::AdServiceAddress>().baseUrl());
        std::printf("adkit: verifying at %s\n", address.c_str());
        settings.GETCall();
        settings.VerifyAndValidate();
        // Saves before the verdict is looked at, so exit status 1 still leaves an updated file.
        settings.save(file);
        std::printf("adkit: settings saved to %s (client verified: %s)\n", file.string().c_str(),
                    settings.ClientVerified ? "yes" : "no");
        return settings.ClientVerified ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "racer: %s\n", e.what());
        return 2;
    }
}
