#pragma once
// The scenery round a circuit, from the "dressing" of its file: trees, tyre stacks on the outside
// of the corners, a start gantry over the line, grandstands and pit buildings facing the road, and
// for a harbour the water, its cranes and stacked containers. Each kind is one engine::MeshInstances
// (one mesh, one material, many poses), so the renderer draws a kind at once. Only the buildings
// and the gantry are solid (boxes on children "Solid" of their kinds), so ray casts (the cameras')
// meet them; they stand beyond the barriers or over the road, where no car reaches them. Trees,
// tyre stacks, cranes and containers have no collider.

#include <vector>

#include "engine/core/game_object.hpp"
#include "scenes/circuit.hpp"

namespace scenes {

// A round patch of ground the scenery keeps off (a billboard's stand, a placement).
struct Keepout {
    engine::Vector3 centre;
    float radius = 0;
};

// `clearance`: how near the road's centre line scenery may come (beyond the barriers).
// Returns the parent object of the scenery ("Dressing"), under `parent`.
engine::GameObject& buildDressing(engine::Engine& e, engine::GameObject& parent, const CircuitTrack& track,
                                  const DressingData& dressing, const std::vector<Corner>& corners,
                                  std::vector<Keepout> keepouts, float clearance);

}  // namespace scenes
