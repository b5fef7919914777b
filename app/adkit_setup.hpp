#pragma once
// The ad kit's side of the program: the settings asset and the ad service address at start-up,
// and the publisher's preparation tool (`racer adkit verify`).

#include <filesystem>
#include <string>

#include "adkit/services/persistant_data.hpp"
#include "engine/core/engine.hpp"
#include "run_options.hpp"

// `chosen`, else adkit/PersistantData.json under the assets root.
std::filesystem::path adkitSettingsFile(const std::string& chosen, const std::filesystem::path& assetsRoot);
// Loads the asset, ties it to `engine` and sets the engine's ad service address from the command
// line, environment and asset.
VorsaSdkScript::PersistantData loadAdkitSettings(engine::Engine& engine, const std::filesystem::path& file,
                                                 const std::string& baseUrlOption);
// Points the engine's native-ads client at its ad network (`options.nativeAdsUrl`, else the
// environment's variable, else the local ad network), names the product in its user agent, and
// gives it the options' privacy signals and test mode and the player's stored choice of
// personalised ads. Clicked ads open in the browser only when `windowed`. Returns why the privacy
// signals were refused, or an empty text.
[[nodiscard]] std::string configureNativeAds(engine::Engine& engine, const RunOptions& options, bool windowed);
// GETCall, VerifyAndValidate, save; returns the exit status. A failed verification is saved too
// (ClientVerified false, the endpoint, identifiers and unknown keys as they were); the address is
// printed with its credentials masked.
int runAdkitVerify(const std::filesystem::path& file, const std::string& baseUrlOption);
