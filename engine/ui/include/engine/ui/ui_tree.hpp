#pragma once
// Walks the user interface in drawing order, with each object's rectangle worked out on the
// way down. The renderer draws from it; pointer events search it.

#include <algorithm>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/small_sort.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"

namespace engine::ui {

struct UiNode {
    GameObject& object;
    const Canvas& canvas;
    Rect rect;    // canvas units, y up
    Rect clip;    // canvas units: the part of the canvas the object may draw in
    float scale;  // screen pixels per canvas unit
};

Rect intersect(const Rect& a, const Rect& b);

class UiTree {
public:
    // Visits every active object of every enabled canvas: canvases by sorting order (ties in
    // scene order), within a canvas depth-first, parents before children, siblings in order.
    template <class Visit>
    void forEach(const Engine& engine, int screenWidth, int screenHeight, Visit&& visit) {
        canvases_.clear();
        for (Transform* root : engine.roots()) collectCanvases(*root);
        insertionSort(canvases_.begin(), canvases_.end(),
                      [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
        for (const Canvas* canvas : canvases_) {
            const Rect rect = canvas->rect(screenWidth, screenHeight);
            const float scale = canvas->scaleFactor(screenWidth, screenHeight);
            visitTree(canvas->gameObject(), *canvas, rect, rect, scale, visit);
        }
    }

private:
    void collectCanvases(Transform& t) {
        if (!t.gameObject().activeInHierarchy()) return;
        if (auto* c = t.gameObject().getComponent<Canvas>(); c && c->isActiveAndEnabled()) {
            canvases_.push_back(c);
            return;
        }
        for (Transform* child : t.children()) collectCanvases(*child);
    }

    template <class Visit>
    static void visitTree(GameObject& object, const Canvas& canvas, Rect rect, Rect clip, float scale, Visit& visit) {
        visit(UiNode{object, canvas, rect, clip, scale});
        const bool masks = object.getComponent<RectMask2D>() || object.getComponent<ScrollRect>();
        const Rect childClip = masks ? intersect(clip, rect) : clip;
        for (Transform* child : object.transform().children()) {
            GameObject& c = child->gameObject();
            if (!c.activeSelf()) continue;
            const auto* rt = c.getComponent<RectTransform>();
            visitTree(c, canvas, rt ? anchoredRect(rect, *rt) : rect, childClip, scale, visit);
        }
    }

    std::vector<Canvas*> canvases_;
};

}  // namespace engine::ui
