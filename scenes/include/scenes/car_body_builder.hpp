#pragma once
// What a race car looks like: a low-poly body with bonnet, cabin and wheel arches, coloured from
// a small palette texture of its own (paint, glass, trim, lamps and its racing number), so the
// whole body is one mesh and one material; and the wheels every car shares.

#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace scenes {

struct CarLook {
    engine::Color paint;
    int number = 0;        // shown on the doors and the roof, 1 to 99; 0 for none
    bool cockpit = false;  // a dashboard and steering wheel, seen from the driver's seat
};

// The body's objects under the car's root ("Body", "Cabin" and "Spoiler"), in the car's local
// space: ground about 0.55 below the origin, front towards +z.
void buildCarBody(engine::Engine& e, engine::GameObject& root, const CarLook& look);

struct WheelVisual {
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material;
};
// A tyre on a spoked rim, lying along x, of the given radius.
WheelVisual wheelVisual(float radius);

// A rear lamp's lens, drawn in front of its object: the object (with the lamp's light) stands
// kRearLampLight behind the car, a little behind the lens, so the light shows on the lens when on.
std::shared_ptr<engine::Mesh> rearLampLens();
inline constexpr engine::Vector3 kRearLampLight{0.56f, 0.14f, -2.35f};
// The lamp light's range (metres): past the lens, short of the road 0.7 metres below.
inline constexpr float kRearLampReach = 0.45f;

// Where the driver's eyes are, in the car's local space (the first-person view).
inline constexpr engine::Vector3 kDriverEye{0, 0.74f, -0.2f};

}  // namespace scenes
