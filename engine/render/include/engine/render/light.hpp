#pragma once
// A light source. The renderer uses the first directional light it finds as the sun (the one
// light that casts shadows; its forward axis is the way its light travels) and the
// point lights nearest each camera (up to a fixed count) for local light.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {

enum class LightType { Directional, Point };

class Light : public BehaviourOf<Light> {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    // 0 is off; a point light's brightness falls to 0 at `range` from it.
    float intensity = 1;
    float range = 10;
};

}  // namespace engine
