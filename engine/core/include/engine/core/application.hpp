#pragma once
// Facts about the running program and its screen, and the quit request. The program fills in
// its product facts at start-up; the engine has none of its own.

#include <filesystem>
#include <string>

namespace engine {

struct Application {
    std::string productName;
    std::string version;
    std::string identifier;  // reverse-domain application identifier (package name)
    std::string companyName;
    // The folder that holds the program's assets (circuits, materials, textures, settings).
    std::filesystem::path assetsRoot;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool quitRequested = false;
    void quit() { quitRequested = true; }
};

}  // namespace engine
