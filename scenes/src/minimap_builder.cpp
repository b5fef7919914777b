#include "scenes/minimap_builder.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "race/cameras/minimap.hpp"

namespace scenes {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kBorder = 5;  // canvas units
constexpr engine::Color kFrame{0.9f, 0.9f, 0.92f, 0.95f};
constexpr engine::Color kFrameShade{0.02f, 0.03f, 0.06f, 0.8f};

// A bar anchored along one edge (`from` to `to`, screen fractions), `size` beyond the anchors'
// span, its pivot placing it beside the edge.
void edge(engine::Engine& e, engine::GameObject& parent, const char* name, Vector2 from, Vector2 to, Vector2 size,
          Vector2 pivot, engine::Color color) {
    auto& obj = e.createObject(name, &parent);
    auto& rect = obj.addComponent<engine::ui::RectTransform>();
    rect.anchorMin = from;
    rect.anchorMax = to;
    rect.pivot = pivot;
    rect.sizeDelta = size;
    auto& image = obj.addComponent<engine::ui::Image>();
    image.color = color;
    image.raycastTarget = false;
}

}  // namespace

engine::Camera& buildMinimapCamera(engine::Engine& e, engine::Transform& car, float height) {
    auto& cam = e.createObject("MinimapCam").addComponent<engine::Camera>();
    cam.orthographic = true;
    cam.orthographicSize = 60;
    cam.rect = {0.8f, 0.37f, 0.18f, 0.3f};
    cam.depth = 1;
    cam.backgroundColor = {0.04f, 0.06f, 0.08f, 1};
    // The far plane lies between the grass (5 cm below the ground's level) and the road (2 cm
    // above), so the map shows the road, its kerbs and walls, the cars and the scenery on the
    // plain background.
    cam.farClipPlane = car.position().y + height + 0.015f;
    cam.gameObject().transform().setPosition(car.position() + Vector3{0, height, 0});
    cam.gameObject().addComponent<Minimap>().player = &car;
    return cam;
}

void frameMinimap(engine::Engine& e, engine::GameObject& hud, const engine::Camera& camera) {
    auto& frame = e.createObject("MinimapFrame", &hud);
    const engine::Rect r = camera.rect;
    const Vector2 lo{r.x, r.y}, hi{r.xMax(), r.yMax()};
    // A dark line round the map, and a light frame round that.
    for (int ring = 0; ring < 2; ++ring) {
        const float inner = ring == 0 ? 0 : 2, w = ring == 0 ? 2 : kBorder;
        const engine::Color c = ring == 0 ? kFrameShade : kFrame;
        const float over = 2 * (inner + w);
        const char* const names[2][4] = {{"Line Top", "Line Bottom", "Line Left", "Line Right"},
                                         {"Top", "Bottom", "Left", "Right"}};
        const auto& n = names[ring];
        edge(e, frame, n[0], {lo.x, hi.y}, {hi.x, hi.y}, {over, w}, {0.5f, -inner / w}, c);
        edge(e, frame, n[1], {lo.x, lo.y}, {hi.x, lo.y}, {over, w}, {0.5f, 1 + inner / w}, c);
        edge(e, frame, n[2], {lo.x, lo.y}, {lo.x, hi.y}, {w, 2 * inner}, {1 + inner / w, 0.5f}, c);
        edge(e, frame, n[3], {hi.x, lo.y}, {hi.x, hi.y}, {w, 2 * inner}, {-inner / w, 0.5f}, c);
    }
}

}  // namespace scenes
