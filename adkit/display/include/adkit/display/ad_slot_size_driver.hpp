#pragma once
// A billboard's geometry: the ad quad on its own object, the icon quad, the AdChoices badge and the
// caption as its children, and a scale keeper that keeps the object's scale uniform.
//
// The builders are an authoring step: a scene builder calls CreateQuadAdSlot and then createLogo on
// an object standing unrotated at the world origin with no children yet, and moves the billboard
// into place afterwards (the badges' z is a world value, see createLogo). The running kit relies on
// the result only: a mesh renderer on the billboard, and children 0 "logo", 1 "AdChoices", 2 "text".

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace engine {
struct Bounds;
}

namespace VorsaSdkScript {

class AdSlotSizeDriver : public engine::BehaviourOf<AdSlotSizeDriver> {
public:
    // The shared material of every quad: shows its texture unlit, so an ad reads the same in any light.
    static constexpr const char* kMaterialResource = "Materials/v_Default";

    // Gives this object a mesh renderer with the shared material (none when the resource is missing),
    // a mesh filter with a `width` x `height` quad (engine units) facing -z with its bottom-left
    // corner at the origin, and a convex mesh collider that is given no mesh (so it has no shape).
    void CreateQuadAdSlot(float width, float height);
    // Adds the children "logo" (a 0.5 x 0.5 quad at the billboard's top-left), "AdChoices" (the same
    // at the top-right) and "text" (the caption below), in that order. The two quads are put at world
    // z -0.001, just in front of a billboard standing in the z = 0 plane. Throws std::logic_error,
    // keeping the children made so far, on an object without a mesh renderer.
    void createLogo();
    // Adds the "AdChoices" child only.
    void createAdChoicesLogo();

    // Takes the object's local scale as the base to keep proportional to.
    void onEnable() override;
    // Once the transform has changed: when one axis of the local scale was changed, scales all three
    // by that axis's factor over the base.
    void update() override;

private:
    void creatTextMesh();
    void SetScale(float value);

    // World bounds of this object's renderer; throws std::logic_error without one.
    engine::Bounds slotBounds() const;
    // A new child of this object at its local origin, unrotated, scale 1.
    engine::GameObject& createChild(const char* name);

    engine::Vector3 _baseScale{};
    engine::Vector3 _current{};
    engine::Transform* _transform = nullptr;
};

}  // namespace VorsaSdkScript
