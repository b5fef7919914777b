/*
 * Checks how a graphics preset is picked, named, turned into settings and remembered. The
 * renderer's name decides the preset until the player chooses one, and a stored choice then
 * overrides it. The last test stands for successive runs of the program: it builds three engines
 * one after another over the same preferences file, so their order matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/render/graphics_quality.hpp"

namespace {

using engine::GraphicsPreset;

TEST(GraphicsQuality, SoftwareRenderersAreKnownByTheirNames) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // A hardware driver may mention LLVM in its name too, as the AMD entry does, so that word
    // alone must not count as software. An empty name counts as hardware.
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true}, Case{"Mesa swrast", true},
          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
          Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false}, Case{"", false}})
        EXPECT_EQ(engine::softwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(GraphicsQuality, PresetsAreNamedAndEachCostsLessThanTheNext) {
    for (GraphicsPreset p : {GraphicsPreset::Low, GraphicsPreset::Medium, GraphicsPreset::High})
        EXPECT_EQ(engine::graphicsPresetNamed(engine::graphicsPresetName(p)), p);
    // Names match exactly and in lower case. "auto" gives no preset because automatic is the
    // absence of a choice.
    for (const char* other : {"auto", "High", "", "ultra"})
        EXPECT_EQ(engine::graphicsPresetNamed(other), std::nullopt) << other;

    // High is the whole look.
    const engine::GraphicsSettings high = engine::graphicsSettings(GraphicsPreset::High);
    EXPECT_EQ(high, (engine::GraphicsSettings{4, 2048, 4, true, 8, 1, 1}));
    const engine::GraphicsSettings low = engine::graphicsSettings(GraphicsPreset::Low);
    EXPECT_EQ(low.samples, 1);
    EXPECT_EQ(low.shadowTaps, 1);
    EXPECT_LT(low.renderScale, 1);
    const engine::GraphicsSettings medium = engine::graphicsSettings(GraphicsPreset::Medium);
    // Checking the neighbouring pairs is enough, since the order carries over from Low to High. A
    // single setting may be equal in both presets, but the final check demands that something
    // differs.
    for (const auto& [cheap, dear] : {std::pair{low, medium}, std::pair{medium, high}}) {
        EXPECT_LE(cheap.samples, dear.samples);
        EXPECT_LE(cheap.shadowMapSize, dear.shadowMapSize);
        EXPECT_LE(cheap.shadowTaps, dear.shadowTaps);
        EXPECT_LE(cheap.fogGlow, dear.fogGlow);
        EXPECT_LE(cheap.pointLights, dear.pointLights);
        EXPECT_LE(cheap.farDistanceScale, dear.farDistanceScale);
        EXPECT_LE(cheap.renderScale, dear.renderScale);
        EXPECT_NE(cheap, dear);
    }
}

// The player's choice wins over the renderer's, is kept in the preferences and read back by the
// next run; choosing automatic removes it.
TEST(GraphicsQuality, TheChoiceIsKeptAndAutomaticFollowsTheRenderer) {
    // The process id keeps test programs that run at the same time from sharing a file.
    const auto file =
        std::filesystem::temp_directory_path() / ("racer-graphics-" + std::to_string(::getpid()) + ".json");
    // A file left over from an aborted run could hold a choice and upset the first block, which
    // expects none.
    std::filesystem::remove(file);
    {
        engine::Engine e;
        e.setPrefs(std::make_unique<engine::Prefs>(file, &e.log()));
        auto& quality = e.extension<engine::GraphicsQuality>();
        EXPECT_EQ(quality.preset(), GraphicsPreset::High) << "before the window names its renderer";
        quality.setRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
        EXPECT_EQ(quality.preset(), GraphicsPreset::Low);
        EXPECT_EQ(quality.chosen(), std::nullopt);
        quality.choose(GraphicsPreset::Medium);
        EXPECT_EQ(quality.preset(), GraphicsPreset::Medium);
        EXPECT_EQ(e.prefs().getString(engine::kGraphicsPresetKey), "medium");
    }
    {
        // The first engine has gone out of scope, so the choice can only come from the file. The
        // hardware renderer would give High by itself, which makes Medium proof that the stored
        // value was read.
        engine::Engine e;
        e.setPrefs(std::make_unique<engine::Prefs>(file, &e.log()));
        auto& quality = e.extension<engine::GraphicsQuality>();
        quality.setRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        EXPECT_EQ(quality.chosen(), GraphicsPreset::Medium);
        EXPECT_EQ(quality.preset(), GraphicsPreset::Medium);
        // Removing the choice takes effect at once: the preset falls back to the renderer named
        // earlier, and a new renderer name changes it again.
        quality.choose(std::nullopt);
        EXPECT_EQ(quality.preset(), GraphicsPreset::High);
        EXPECT_FALSE(e.prefs().hasKey(engine::kGraphicsPresetKey));
        quality.setRenderer("softpipe");
        EXPECT_EQ(quality.preset(), GraphicsPreset::Low);
    }
    {
        // A stored value that names no preset counts as no choice.
        engine::Engine e;
        e.setPrefs(std::make_unique<engine::Prefs>(file, &e.log()));
        e.prefs().setString(engine::kGraphicsPresetKey, "ultra");
        auto& quality = e.extension<engine::GraphicsQuality>();
        quality.setRenderer("llvmpipe");
        EXPECT_EQ(quality.chosen(), std::nullopt);
        EXPECT_EQ(quality.preset(), GraphicsPreset::Low);
    }
    std::filesystem::remove(file);
}

}  // namespace
