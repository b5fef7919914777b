#pragma once
// The window's code (SDL2, OpenGL, ImGui, the sound device) is a module of its own,
// racer_window.so, which the program opens only for a windowed run, so a headless run never loads
// those libraries. The module takes the engine's code from the program that opens it (the program
// exports it), so there is one engine and one copy of its state.

#include <filesystem>
#include <string>

#include "window_runner.hpp"

struct WindowModule {
    const WindowModuleEntry* entry = nullptr;  // null when the module could not be opened
    std::string error;                         // why, naming the file
};

// Opens the module found beside the program (a build folder) or in the installed layout's
// <bindir>/RACER_WINDOW_MODULE_DIR, given the program's folder. It stays loaded until the process
// ends: the engine keeps objects of its code. A missing file, one the loader refuses (damaged, or
// built against another program) or one of another version gives no entry and the reason, naming
// the file; the program then ends with status 1.
[[nodiscard]] WindowModule openWindowModule(const std::filesystem::path& programFolder);
