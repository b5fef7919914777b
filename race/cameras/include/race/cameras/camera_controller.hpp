#pragma once
// The chase camera, on the camera object it moves: swings behind `car` with damping, rises and
// falls with it, turns to face the car's front when the car reverses fast, and widens the
// camera's field of view with speed. Does nothing while `car` is unset.
//
// Last of all it keeps the view clear: where a solid collider (another car, a wall) lies between
// the car and the camera's spot, the camera rises over it or draws in in front of it, and eases
// back once the view is clear. The swing and the height go on from the spot the camera would have
// had, so this changes where the view is seen from and nothing else.

#include "engine/core/game_object.hpp"

class cameraController : public engine::BehaviourOf<cameraController> {
public:
    engine::Transform* car = nullptr;
    float distance = 6.4f;
    float height = 1.4f;
    float rotationDamping = 3;
    float heightDamping = 2;
    float zoomRatio = 0.5f;
    float defaultFOV = 60;

    // Physics step: the wanted heading from the car's heading and its rigid body's velocity (the
    // velocity of the last step), and the field of view from its speed.
    void fixedUpdate() override;
    // After every update: moves toward the wanted heading and height, behind the car, looking at it,
    // then draws in in front of anything solid in between (a few ray casts).
    void lateUpdate() override;

private:
    // The share (up to 1) of the way from `target` to `spot` that is clear of solid colliders, short
    // of them by a margin, round the line as wide as the camera needs.
    float clearShare(engine::Vector3 target, engine::Vector3 spot) const;
    // The camera's spot `wanted` when it sees `target` clear; else a higher one that does, or the
    // clear part of the line to one of them.
    engine::Vector3 clearSpot(engine::Vector3 target, engine::Vector3 wanted) const;

    // Wanted camera angles; only y (the heading, degrees) is used.
    engine::Vector3 rotationVector{};
    // The heading and height the camera had before it was drawn in, and where it was put: while
    // nothing else has moved it, the next frame goes on from the heading and height.
    bool drawnIn_ = false;
    float unclippedHeading_ = 0;
    float unclippedHeight_ = 0;
    engine::Vector3 placed_{};
    engine::Vector3 drawnBy_{};  // from the camera's own spot to where it was put
};
