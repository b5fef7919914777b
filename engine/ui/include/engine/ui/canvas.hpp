#pragma once
// The root of a user-interface tree, drawn over the 3D scene. Its rectangle is the screen,
// scaled so that a layout made for referenceResolution keeps its proportions on other screens.

#include "engine/core/component.hpp"
#include "engine/render/rect.hpp"

namespace engine::ui {

// How a canvas fits its reference resolution to the screen.
enum class ScreenMatchMode {
    // Blends the width and the height scale by matchWidthOrHeight.
    MatchWidthOrHeight,
    // The smaller of the two scales: the canvas is never smaller than the reference resolution
    // in either direction, so a layout that fits the reference fits every screen shape.
    Expand,
    // The screen's short side over the reference's: text and controls keep one size in pixels
    // whichever way the screen is turned, and the canvas takes the screen's shape (720 x 1280
    // canvas units on an upright 720 x 1280 screen); layouts reflow to fit it.
    ShortSide,
};

class Canvas : public BehaviourOf<Canvas> {
public:
    // Canvases with a higher order are drawn later, over the others.
    int sortingOrder = 0;
    Vector2 referenceResolution{1280, 720};
    // 0 scales with the screen's width, 1 with its height, between them a blend of both.
    float matchWidthOrHeight = 0.5f;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

    // Screen pixels per canvas unit.
    float scaleFactor(int screenWidth, int screenHeight) const;
    // The canvas's rectangle in canvas units: (0, 0, screen size / scale factor).
    Rect rect(int screenWidth, int screenHeight) const;

    // awake: from here on the engine's taps on the interface are the interface's
    // (engine/ui/pointer_events.hpp, InterfaceTaps).
    void awake() override;
};

// The canvas an object belongs to (its own or its nearest ancestor's), or nullptr.
Canvas* canvasOf(const GameObject& object);

}  // namespace engine::ui
