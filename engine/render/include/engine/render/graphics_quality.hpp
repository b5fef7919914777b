#pragma once
// The 3D scene's quality presets and the one in effect for an engine. Each preset is a table of
// what the window's renderer spends per frame (samples, shadow map, fog, lights, far copies and
// the scale the scene is drawn at); the user interface is always drawn at the window's size.
//
// The player's choice is kept in the preferences under kGraphicsPresetKey; without one the
// renderer decides: Low under a software rasterizer, High otherwise. A change of preset takes
// effect in the next frame drawn.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Engine;

enum class GraphicsPreset { Low, Medium, High };

// The preference key of the player's preset ("low", "medium" or "high"); missing: automatic.
inline constexpr const char* kGraphicsPresetKey = "graphicsPreset";

struct GraphicsSettings {
    // Samples per pixel of the 3D scene (1: none). A scene drawn below the window's size is not
    // multisampled.
    int samples = 4;
    // Texels along each side of the sun's shadow map, and the filtered taps read per fragment
    // (each a 2 x 2 compare): 4, or 1 for a harder, cheaper edge.
    int shadowMapSize = 2048;
    int shadowTaps = 4;
    // The fog's colour is the sky's with the sun's glow; off, the sky's gradient alone (the glow's
    // two powers per fragment saved).
    bool fogGlow = true;
    // Point lights that light a frame, the nearest the camera first.
    int pointLights = 8;
    // Times each distance at which copies change to their far stand-in or, when small, stop
    // being drawn.
    float farDistanceScale = 1;
    // The 3D scene's size as a share of the window's in each direction, upscaled into it.
    float renderScale = 1;

    bool operator==(const GraphicsSettings&) const = default;
};

[[nodiscard]] GraphicsSettings graphicsSettings(GraphicsPreset preset);
// "low", "medium", "high".
[[nodiscard]] const char* graphicsPresetName(GraphicsPreset preset);
// The preset of that name; nullopt for any other text.
[[nodiscard]] std::optional<GraphicsPreset> graphicsPresetNamed(std::string_view name);
// Whether an OpenGL renderer string (GL_RENDERER) names a software rasterizer: llvmpipe,
// softpipe or swrast.
[[nodiscard]] bool softwareRenderer(std::string_view renderer);

// The engine's preset (an engine extension). A settings screen reads and sets it through
// choose(); the window reports its renderer once open and applies preset() every frame.
class GraphicsQuality {
public:
    // Reads the player's choice from the engine's preferences.
    explicit GraphicsQuality(Engine& engine);

    // The preset in effect: the player's stored choice, else the renderer's (High until the window
    // has named its renderer).
    GraphicsPreset preset() const;
    // The player's stored choice; nullopt: automatic.
    std::optional<GraphicsPreset> chosen() const { return chosen_; }
    // Stores the player's choice in the preferences (nullopt removes it: automatic) and applies it
    // from the next frame drawn.
    void choose(std::optional<GraphicsPreset> preset);
    // The window's renderer (GL_RENDERER), which decides the automatic preset.
    void setRenderer(std::string_view renderer);
    const std::string& renderer() const { return renderer_; }

private:
    Engine& engine_;
    std::optional<GraphicsPreset> chosen_;
    std::string renderer_;
    GraphicsPreset automatic_ = GraphicsPreset::High;
};

}  // namespace engine
