/*
 * Keeps one frame's debug lines: the first line of another frame clears them.
 */
#include "engine/physics/debug_lines.hpp"

namespace engine {

void DebugLines::add(int64_t frame, Vector3 start, Vector3 end, Color color) {
    if (frame != frame_) {
        lines_.clear();
        frame_ = frame;
    }
    lines_.push_back({start, end, color});
}

}  // namespace engine
