#pragma once
// Runs the engine in the game's window: the frame time is measured (a fixed 1/fps when a
// screenshot is asked for, so the picture is the same on every run), sound plays, and the run
// ends when the window closes, the game quits or `seconds` of frame time have passed. When vsync
// does not hold the frames back, they are paced to `fpsCap` (FramePacer); screenshot runs are not.

#include <functional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"

struct WindowRun {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int fps = 60;
    int fpsCap = -1;      // frames per second without vsync; < 0: the display's refresh rate, else 60; 0: uncapped
    double seconds = -1;  // < 0: until the window closes or the game quits
    std::string screenshotFile;  // written after `seconds` (the first frame without), then the run ends
    engine::InputScript* input = nullptr;
    bool gles = false;    // an OpenGL ES 3.0 context
    bool shadows = true;  // the sun's shadow map
    // "low", "medium" or "high": kept in the preferences and drawn with; "auto": the kept choice
    // cleared; empty: the kept choice, else the renderer's preset.
    std::string graphics;
    // Frames of a fixed 1/fps, paced as measured ones are: a recorded or replayed race, which its
    // replay steps alike.
    bool fixedFrames = false;
    // Called before each frame (a replay's input goes in); the run ends when it returns false.
    std::function<bool()> beforeFrame;
};

// The exit status: 0, or non-zero with a message on standard error when the window cannot open
// or the screenshot cannot be written.
int runWindowed(engine::Engine& engine, const WindowRun& run);

// The window module's one entry (window_module.hpp opens it): what the program checks before it
// calls `run`, so a module of another version or shape is refused rather than called.
struct WindowModuleEntry {
    static constexpr int kInterface = 3;  // raised whenever WindowRun or this struct changes
    int interface;
    const char* version;  // the game's version it was built with
    int (*run)(engine::Engine& engine, const WindowRun& run);
};
inline constexpr const char* kWindowModuleEntryName = "racer_window_module";
