#pragma once
// The scene hierarchy as JSON: per object its path, tag, own active flag, world position and its
// components by type with `enabled` and, for text labels, the text.

#include <filesystem>
#include <string>

#include "engine/engine.hpp"

std::string dumpScene(const engine::Engine& engine);
void writeSceneDump(const engine::Engine& engine, const std::filesystem::path& file);
