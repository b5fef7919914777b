#pragma once
// The ad kit's side of the program: the settings asset and the ad service address at start-up,
// and the publisher's preparation tool (`racer adkit verify`).

#include <filesystem>
#include <string>

#include "adkit/services/persistant_data.hpp"

std::filesystem::path adkitSettingsFile(const std::string& chosen);
// Loads the asset and sets the ad service address from the command line, environment and asset.
VorsaSdkScript::PersistantData loadAdkitSettings(const std::filesystem::path& file, const std::string& baseUrlOption);
// GETCall, VerifyAndValidate, save; returns the exit status.
int runAdkitVerify(const std::filesystem::path& file, const std::string& baseUrlOption);
