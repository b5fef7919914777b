#pragma once
// Frame and physics-step time, as the components read it.

#include <cstdint>

namespace engine {

struct Time {
    // Scaled frame time in seconds; inside fixedUpdate (and the physics step) it reads as the step length.
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    // Scaled frame time is clamped to this, so a stall does not become a burst of physics steps.
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    double time = 0;  // scaled seconds since the engine started
    double unscaledTime = 0;
    double fixedTime = 0;  // scaled seconds of physics simulated
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
