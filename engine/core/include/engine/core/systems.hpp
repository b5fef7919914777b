#pragma once
// Interfaces through which the engine's optional layers join the frame: the physics world
// and the presentation backend. The core calls them at fixed points of the frame.

namespace engine {

class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    // One simulation step of `step` seconds, then the trigger enters of that step.
    virtual void simulate(float step) = 0;
};

class PresentationSystem {
public:
    virtual ~PresentationSystem() = default;
    // Draws the frame; `drawGui` runs every live behaviour's onGUI inside the GUI frame.
    virtual void render(void (*drawGui)(void* context), void* context) = 0;
};

}  // namespace engine
