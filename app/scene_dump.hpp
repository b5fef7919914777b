#pragma once
// The scene hierarchy as JSON: per object its path, tag, own active flag, world position and its
// components by type with `enabled`; for text labels the text; for mesh renderers `texture`, where
// the main texture came from (the address it was downloaded from, else its resource name, else
// null); for text meshes `text`, `color` ([r, g, b, a]), `characterSize` and `anchor` (by name).

#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"

std::string dumpScene(const engine::Engine& engine);
void writeSceneDump(const engine::Engine& engine, const std::filesystem::path& file);
