#pragma once
// Builds a circuit's objects from its sampled track: road and grass (tagged "ground"), kerbs,
// barriers, the AI path, the start grid, and the billboards, native ad placements and scenery
// (scenes/dressing_builder.hpp) of the circuit's file. The race scenes put their lines across the
// road with triggerAcross and add the race rules to them.

#include <vector>

#include "engine/core/game_object.hpp"
#include "scenes/circuit.hpp"

namespace scenes {

struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
};

struct CircuitObjects {
    engine::GameObject* root = nullptr;
    engine::GameObject* path = nullptr;           // AI path nodes, in driving order
    engine::GameObject* road = nullptr;           // the road's surface and collider
    std::vector<Pose> grid;                       // start slots behind the line, pole first
    std::vector<engine::GameObject*> billboards;  // the ad slots, in the circuit file's order
    std::vector<engine::GameObject*> placements;  // the native placements' objects (Pimp, Pmp), in file order
    std::vector<Corner> corners;
};

CircuitObjects buildCircuit(engine::Engine& e, const CircuitTrack& track, const CircuitData& data);

// A trigger volume across the road at track point `index`, `depth` metres long along the road.
engine::GameObject& triggerAcross(engine::Engine& e, engine::GameObject* parent, const CircuitTrack& track,
                                  size_t index, const char* name, const char* tag, float depth = 2);

}  // namespace scenes
