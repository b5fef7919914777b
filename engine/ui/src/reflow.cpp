/*
 * Places interface parts to suit the space: a grid of cells that wraps into centred lines, and a
 * placement chosen by canvas width. Both use the sizes as they are at the call and overwrite the
 * anchors, pivot and position of what they place.
 */
#include "engine/ui/reflow.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"

namespace engine::ui {

namespace {

Rect canvasRectOf(const GameObject& object) {
    const Application& app = object.engine().application();
    const Canvas* canvas = canvasOf(object);
    return canvas ? canvas->rect(app.screenWidth, app.screenHeight)
                  : Rect{0, 0, static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)};
}

bool shown(const FlowLayout::Cell& cell) {
    return std::any_of(cell.begin(), cell.end(),
                       [](const FlowLayout::Part& p) { return p.rect->gameObject().activeSelf(); });
}

}  // namespace

int FlowLayout::perLine() const {
    const Rect canvas = canvasRectOf(gameObject());
    if (canvas.width < canvas.height) return 1;
    const float width = layoutRect(gameObject()).width;
    // n cells need only n - 1 gaps, so one gap is added to the width before dividing: 320 wide
    // with cells of 100 and gaps of 10 gives 330 / 110 = 3. The minimum of 1 keeps arrange() from
    // dividing by zero.
    return std::max(1, static_cast<int>((width + spacing.x) / (cellSize.x + spacing.x)));
}

void FlowLayout::arrange() {
    const int count = static_cast<int>(std::count_if(cells.begin(), cells.end(), shown));
    if (count == 0) return;
    const int line = std::min(perLine(), count);
    const int lines = (count + line - 1) / line;
    // Centres relative to the object's centre (y up).
    const float middle = (insetBottom - insetTop) / 2;
    // Unequal insets shift the block: 40 at the bottom and 0 at the top raise its middle by 20.
    const float top = middle + (static_cast<float>(lines) * cellSize.y + static_cast<float>(lines - 1) * spacing.y) / 2;
    int index = 0;
    for (const Cell& cell : cells) {
        // A hidden cell doesn't advance the index, so the cells after it close the gap.
        if (!shown(cell)) continue;
        const int row = index / line, column = index % line;
        // A short last line is centred by its own count: 7 cells in lines of 3 leave one in row 2,
        // at x 0.
        const int inRow = std::min(line, count - row * line);
        const float rowWidth = static_cast<float>(inRow) * cellSize.x + static_cast<float>(inRow - 1) * spacing.x;
        const Vector2 centre{-rowWidth / 2 + cellSize.x / 2 + static_cast<float>(column) * (cellSize.x + spacing.x),
                             top - cellSize.y / 2 - static_cast<float>(row) * (cellSize.y + spacing.y)};
        for (const Part& part : cell) {
            part.rect->anchorMin = part.rect->anchorMax = {0.5f, 0.5f};
            part.rect->pivot = {0.5f, 0.5f};
            part.rect->anchoredPosition = {centre.x + part.offset.x, centre.y + part.offset.y};
        }
        ++index;
    }
}

void NarrowPlacement::apply() {
    auto* rect = getComponent<RectTransform>();
    if (!rect) return;
    const Placement& p = canvasRectOf(gameObject()).width < belowWidth ? narrow : wide;
    rect->anchorMin = p.anchorMin;
    rect->anchorMax = p.anchorMax;
    rect->pivot = p.pivot;
    rect->anchoredPosition = p.anchoredPosition;
    rect->sizeDelta = p.sizeDelta;
}

}  // namespace engine::ui
