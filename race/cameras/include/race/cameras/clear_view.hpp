#pragma once
// Keeps a camera that looks at a fixed point (the finish camera circling the line) out of solid
// colliders: after every update it stands at its own spot (its local position at its start, so it
// moves with its parent) unless something solid lies between `target` and that spot or within
// `margin` of it; then it stands on the same line short of the nearest hit by `margin`, still
// looking at `target`. Something right at the target (a car on the line) is what it shows: it
// stays at its spot for that. Costs five ray casts a frame.

#include "engine/core/game_object.hpp"

class ClearView : public engine::BehaviourOf<ClearView> {
public:
    engine::Vector3 target{};  // the world point the camera looks at
    float margin = 0.8f;       // metres kept from anything solid, more than the near clip plane

    void start() override;
    // After every update: back to its own spot, then drawn in towards `target` as far as needed.
    void lateUpdate() override;

private:
    engine::Vector3 spot_{};  // local position
};
