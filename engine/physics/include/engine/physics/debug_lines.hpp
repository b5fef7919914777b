#pragma once
// Lines for development overlays (ground probes, path gizmos). The lines of a frame replace those
// of the frame before; headless runs only record them, a presentation backend may draw them.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class DebugLines {
public:
    struct Line {
        Vector3 start;
        Vector3 end;
        Color color;
    };

    // A line drawn in frame `frame`; the first line of a new frame clears the old ones.
    void add(int64_t frame, Vector3 start, Vector3 end, Color color);
    // The lines of frame(): the last frame that drew any.
    const std::vector<Line>& lines() const { return lines_; }
    int64_t frame() const { return frame_; }

private:
    std::vector<Line> lines_;
    int64_t frame_ = -1;
};

}  // namespace engine
