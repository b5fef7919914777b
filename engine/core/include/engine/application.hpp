#pragma once
// Facts about the running program and its screen, and the quit request.

#include <string>

namespace engine {

struct Application {
    std::string productName = "Racer";
    std::string version = "0.1.0";
    std::string identifier = "com.racer.game";
    std::string companyName = "Racer";
    int screenWidth = 1280;
    int screenHeight = 720;
    bool quitRequested = false;
    void quit() { quitRequested = true; }
};

}  // namespace engine
