#pragma once
// Where the game's assets are: the one place that decides it. Everything else asks the engine
// (Application::assetsRoot).

#include <filesystem>
#include <string>

struct AssetsRoot {
    std::filesystem::path folder;  // empty when none was found
    std::string error;             // why, naming the paths tried
};

// The running program's folder, through /proc/self/exe, else through `argv0`; empty when it
// cannot be told.
[[nodiscard]] std::filesystem::path programFolder(const char* argv0);

// `option` (--assets) when given, else <folder of the running program>/../share/racer/assets.
// The program is found through /proc/self/exe, else through `argv0`.
[[nodiscard]] AssetsRoot findAssetsRoot(const std::string& option, const char* argv0);
