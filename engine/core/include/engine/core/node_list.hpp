#pragma once
// Every transform under `parent`, at any depth, active objects only, depth-first (a parent before
// its children, siblings in order), `parent` itself left out. Inactive objects hide their subtree.

#include <vector>

#include "engine/core/transform.hpp"

namespace engine {

void collectActiveDescendants(const Transform& parent, std::vector<Transform*>& out);

}  // namespace engine
