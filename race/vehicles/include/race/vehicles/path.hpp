#pragma once
// The AI path's object: its active descendants, depth-first, are the nodes of a closed loop.

#include <vector>

#include "engine/core/game_object.hpp"

class Path : public engine::BehaviourOf<Path> {
public:
    engine::Color lineColor;

    // The editor overlay, as debug lines in `lineColor`: rebuilds the node list, then draws the
    // loop from node to node (the first node's line comes from the last one, or from the origin
    // when there is only one) and a wire sphere of radius 1 round each node.
    void onDrawGizmos();

private:
    std::vector<engine::Transform*> nodes;
};
