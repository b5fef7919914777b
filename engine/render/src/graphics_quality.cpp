/*
 * Picks the graphics preset from two sources: the player's saved choice and a default derived from
 * the renderer's name. A choice always wins, and the automatic value is kept beside it so that
 * withdrawing the choice falls back to it. Names and settings come from one table, which also
 * defines the names written to the preferences.
 */
#include "engine/render/graphics_quality.hpp"

#include <array>

#include "engine/core/engine.hpp"

namespace engine {

namespace {

struct Row {
    GraphicsPreset preset;
    const char* name;
    GraphicsSettings settings;
};

// Low: a software rasterizer's 60 frames per second at 1280 x 720 (every fragment costs CPU
// time); High: the whole look.
constexpr std::array<Row, 3> kPresets{{
    {GraphicsPreset::Low, "low", {1, 1024, 1, false, 2, 0.5f, 0.5f}},
    {GraphicsPreset::Medium, "medium", {2, 2048, 4, true, 4, 0.75f, 1}},
    {GraphicsPreset::High, "high", {4, 2048, 4, true, 8, 1, 1}},
}};

const Row& rowOf(GraphicsPreset preset) {
    for (const Row& r : kPresets)
        if (r.preset == preset) return r;
    // A value without a row gets the last one, High, so row order matters.
    return kPresets.back();
}

}  // namespace

GraphicsSettings graphicsSettings(GraphicsPreset preset) { return rowOf(preset).settings; }

const char* graphicsPresetName(GraphicsPreset preset) { return rowOf(preset).name; }

std::optional<GraphicsPreset> graphicsPresetNamed(std::string_view name) {
    for (const Row& r : kPresets)
        if (name == r.name) return r.preset;
    return std::nullopt;
}

// A case-sensitive search anywhere in the name, so "llvmpipe (LLVM)" matches.
bool softwareRenderer(std::string_view renderer) {
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(software) != std::string_view::npos) return true;
    return false;
}

// An absent or unknown saved name gives no choice, leaving the preset automatic.
GraphicsQuality::GraphicsQuality(Engine& engine)
    : engine_(engine), chosen_(graphicsPresetNamed(engine.prefs().getString(kGraphicsPresetKey))) {}

GraphicsPreset GraphicsQuality::preset() const { return chosen_.value_or(automatic_); }

void GraphicsQuality::choose(std::optional<GraphicsPreset> preset) {
    // Without a preset the key is deleted, so the next start is automatic too.
    chosen_ = preset;
    if (preset) engine_.prefs().setString(kGraphicsPresetKey, graphicsPresetName(*preset));
    else engine_.prefs().deleteKey(kGraphicsPresetKey);
}

void GraphicsQuality::setRenderer(std::string_view renderer) {
    renderer_ = renderer;
    automatic_ = softwareRenderer(renderer) ? GraphicsPreset::Low : GraphicsPreset::High;
}

}  // namespace engine
