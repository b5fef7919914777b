#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0 on mobile, or
// when asked for)
// that draws the engine's scene, its user interface and its immediate-mode GUI each frame, and
// feeds the window's keyboard, controller, mouse and touch input to the engine.
//
// What the 3D scene costs follows the engine's GraphicsQuality (engine/render/graphics_quality.hpp):
// the window names its renderer there once open, which picks the automatic preset, and a change
// of preset shows from the next frame drawn.
//
// Keys of its own: F11 toggles fullscreen, F3 the frame-rate readout, F4 the debug lines, F5 the
// collider view (solid boxes and wheels of the physics world drawn as shapes).

#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/graphics_quality.hpp"

namespace engine::platform {

struct DisplaySettings {
    std::string title;  // the window's title, given by the program
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool showColliders = false;
    // An OpenGL ES 3.0 context and GLSL ES shaders, as on phones (always so on mobile).
    bool gles = false;
    // The sun's shadow map (its size and filter are the preset's); off, the sun lights every
    // surface it faces.
    bool shadows = true;
};

class Display final : public PresentationSystem {
public:
    // Opens the window and registers it as the engine's presentation. nullptr, with `error`
    // telling why, when there is no display or no suitable OpenGL.
    [[nodiscard]] static std::unique_ptr<Display> open(Engine& engine, const DisplaySettings& settings,
                                                       std::string& error);
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    // Unregisters from the engine and closes the window.
    ~Display() override;

    // Takes the window's pending events into the engine's input and user interface. False once
    // the window was asked to close.
    [[nodiscard]] bool pollEvents();
    // Draws the frame (the engine calls this from its step) and shows it.
    void render(void (*drawGui)(void* context), void* context) override;

    void setFullscreen(bool on);
    bool fullscreen() const;

    // Whether frames draw the 3D scene (on by default). Off, a frame still draws and shows the
    // user interface: a screenshot run that only wants its last frame skips the scene before it.
    void setSceneDrawing(bool on);

    // Writes the next drawn frame to a PNG file; screenshotWritten() tells how it went.
    void requestScreenshot(std::string path);
    bool screenshotWritten() const;

    // The window asked for vsync and the driver took the swap interval. The driver may still not
    // wait for the display (a virtual display has no refresh to wait for).
    bool vsyncClaimed() const;
    // The refresh rate of the window's display in hertz; 0 when the display does not say.
    int refreshRate() const;

    // Drawable size in pixels.
    int width() const;
    int height() const;
    // True when the context is OpenGL ES.
    bool gles() const;
    // Samples per pixel the 3D scene is drawn with (1 without multisampling).
    int samples() const;
    // The preset the last frame was drawn with, and the 3D scene's size in pixels then.
    GraphicsPreset preset() const;
    int sceneWidth() const;
    int sceneHeight() const;
    // Figures of the last drawn frame.
    const FrameStats& stats() const;

private:
    struct Impl;
    explicit Display(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
