#pragma once
// Layouts that follow the canvas's shape. Both place rectangles after the frame's updates, from
// the canvas's size at that moment, so a resized or turned window is laid out again before the
// frame is drawn.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine::ui {

// Lays cells out in lines across the middle of the object's rectangle (less the insets), as many
// to a line as fit its width, the lines centred and the whole centred in the height left; on a
// canvas narrower than tall, one cell to a line (a column). A cell is a group of rectangles, the
// object's children, that keep their places in it; only cells with an active part take a place.
class FlowLayout : public BehaviourOf<FlowLayout> {
public:
    struct Part {
        RectTransform* rect = nullptr;
        Vector2 offset;  // from the cell's centre to the part's
    };
    using Cell = std::vector<Part>;

    std::vector<Cell> cells;
    Vector2 cellSize{360, 120};
    Vector2 spacing{24, 24};
    float insetTop = 0;
    float insetBottom = 0;

    void lateUpdate() override { arrange(); }
    // Places every part now.
    void arrange();
    // Cells to a line on the canvas as it is now (at least 1).
    int perLine() const;
};

// Two placements of one rectangle: `narrow` while its canvas is narrower than `belowWidth`
// canvas units, `wide` otherwise.
class NarrowPlacement : public BehaviourOf<NarrowPlacement> {
public:
    struct Placement {
        Vector2 anchorMin{0.5f, 0.5f};
        Vector2 anchorMax{0.5f, 0.5f};
        Vector2 pivot{0.5f, 0.5f};
        Vector2 anchoredPosition;
        Vector2 sizeDelta{100, 100};
    };
    float belowWidth = 1280;
    Placement wide;
    Placement narrow;

    void lateUpdate() override { apply(); }
    void apply();
};

}  // namespace engine::ui
