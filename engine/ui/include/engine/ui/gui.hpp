#pragma once
// The immediate-mode GUI that behaviours draw with in onGUI: boxes of (rich) text and scroll
// views, styled by a skin. Coordinates are screen pixels from the top-left corner, y down.
//
// The window's renderer installs a backend for the time of the GUI pass; without one (headless)
// drawing calls do nothing and a scroll view keeps its position, while measurements still work.

#include <memory>
#include <string_view>

#include "engine/render/rect.hpp"
#include "engine/render/text_layout.hpp"
#include "engine/render/texture.hpp"

namespace engine {
class Engine;
}

namespace engine::gui {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct GUIStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = false;
    bool wordWrap = false;
    // 0: the skin's default size (14).
    int fontSize = 0;
    Color textColor = Color::white();
    // Stretched over the box; none: no background.
    std::shared_ptr<Texture> normalBackground;
    RectOffset padding;

    float effectiveFontSize() const { return fontSize > 0 ? static_cast<float>(fontSize) : 14.0f; }
    // Height a box of `width` pixels needs for `text` in this style, padding included.
    float calcHeight(const Fonts& fonts, std::string_view text, float width) const;
    // Layout settings for the text area of a box `width` pixels wide.
    TextLayoutSettings layoutSettings(float width) const;
};

struct GUISkin {
    GUIStyle box;
};

// What draws a Gui's calls. One is installed at a time.
class GuiBackend {
public:
    virtual ~GuiBackend() = default;
    virtual void box(const Rect& position, std::string_view text, const GUIStyle& style) = 0;
    virtual Vector2 beginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                                    bool alwaysShowHorizontal, bool alwaysShowVertical) = 0;
    virtual void endScrollView() = 0;
};

// An engine's immediate-mode GUI, made on first use: `engine().extension<gui::Gui>()`.
class Gui {
public:
    explicit Gui(Engine& engine);

    // The current skin. Its box style starts out centring its text over a dark translucent background.
    GUISkin skin;

    void box(const Rect& position, std::string_view text, const GUIStyle& style);
    void box(const Rect& position, std::string_view text) { box(position, text, skin.box); }

    // Begins a scrolling area at `position` showing `viewRect`; what is drawn until endScrollView()
    // is placed in the view's coordinates. Returns the scroll position after this frame's input.
    Vector2 beginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                            bool alwaysShowHorizontal, bool alwaysShowVertical);
    void endScrollView();

    // The window's renderer installs its backend for the time of the GUI pass; nullptr removes it.
    void setBackend(GuiBackend* backend) { backend_ = backend; }

private:
    GuiBackend* backend_ = nullptr;
};

}  // namespace engine::gui
