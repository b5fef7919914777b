/*
 * Walks the tree depth first, each parent before its children; an inactive child is skipped along
 * with everything below it.
 */
#include "engine/core/node_list.hpp"

#include "engine/core/game_object.hpp"

namespace engine {

void collectActiveDescendants(const Transform& parent, std::vector<Transform*>& out) {
    for (Transform* child : parent.children()) {
        if (!child->gameObject().activeInHierarchy()) continue;
        out.push_back(child);
        collectActiveDescendants(*child, out);
    }
}

}  // namespace engine
