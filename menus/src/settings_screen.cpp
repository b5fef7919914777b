/*
 * Lets the player change volumes, graphics preset, difficulty and the ghost car from a panel of
 * buttons. Each button handler moves one setting by a single step or flips it, hands the result to
 * the engine or the preferences, and then calls show(). That method reads all the settings back
 * and rewrites every label, so the text follows what was accepted rather than what was asked for.
 */
#include "menus/settings_screen.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio_volumes.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/graphics_quality.hpp"
#include "race/replay/ghost.hpp"
#include "race/vehicles/difficulty.hpp"

namespace {

constexpr int kVolumeSteps = 10;  // from silent to full

// The player's choices in screen order; nullopt: automatic.
constexpr std::array<std::optional<engine::GraphicsPreset>, 4> kPresets{
    std::nullopt, engine::GraphicsPreset::Low, engine::GraphicsPreset::Medium, engine::GraphicsPreset::High};
// Easiest to hardest, because stepped() moves by index: up from Normal gives Hard, and up from
// Hard stays there.
constexpr std::array<difficulty::Level, 3> kLevels{difficulty::Level::Easy, difficulty::Level::Normal,
                                                   difficulty::Level::Hard};

// "low" as "Low".
std::string titled(std::string_view name) {
    std::string text(name);
    // std::toupper is undefined for negative values other than EOF, which a plain char can hold,
    // hence the cast through unsigned char.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// The entry `by` places from `current` in `list`, held at its ends.
template <class T, size_t N>
T stepped(const std::array<T, N>& list, const T& current, int by) {
    // A value that isn't in the list gives N here, so a step either way lands on the last entry.
    const auto at = std::find(list.begin(), list.end(), current) - list.begin();
    // The sum is clamped while still signed: a step of -1 from the first entry gives -1 and is
    // held at 0, where an unsigned index would wrap round to a huge one.
    return list[static_cast<size_t>(std::clamp<std::ptrdiff_t>(at + by, 0, static_cast<std::ptrdiff_t>(N) - 1))];
}

// Takes the nearest step, so 0.68 counts as 7 and the next press up asks for 0.8. Truncating could
// lose a step to float error.
int volumeSteps(float volume) { return static_cast<int>(std::lround(volume * kVolumeSteps)); }

// The level the player chose, which races run at unless this run sets another.
difficulty::Level storedLevel(engine::Engine& e) {
    return difficulty::parse(e.prefs().getString(difficulty::kPrefsKey)).value_or(difficulty::Level::Normal);
}

}  // namespace

void SettingsScreen::awake() { panel->setActive(false); }

void SettingsScreen::Open() {
    // Refreshed before the panel appears, since a setting may have changed elsewhere while it was
    // closed.
    show();
    panel->setActive(true);
}

void SettingsScreen::Close() { panel->setActive(false); }

void SettingsScreen::MusicDown() { stepVolume(engine::AudioBus::Music, -1); }
void SettingsScreen::MusicUp() { stepVolume(engine::AudioBus::Music, 1); }
void SettingsScreen::EffectsDown() { stepVolume(engine::AudioBus::Effects, -1); }
void SettingsScreen::EffectsUp() { stepVolume(engine::AudioBus::Effects, 1); }
void SettingsScreen::GraphicsDown() { stepGraphics(-1); }
void SettingsScreen::GraphicsUp() { stepGraphics(1); }
void SettingsScreen::DifficultyDown() { stepDifficulty(-1); }
void SettingsScreen::DifficultyUp() { stepDifficulty(1); }

void SettingsScreen::ToggleGhost() {
    // A missing preference counts as shown, so the first press on a fresh store switches the ghost
    // off.
    replay::setGhostShown(engine().prefs(), !replay::ghostShown(engine().prefs()));
    show();
}

void SettingsScreen::stepVolume(engine::AudioBus bus, int by) {
    auto& volumes = engine().extension<engine::AudioVolumes>();
    // Past silent or full the volumes hold at that end.
    volumes.setVolume(bus, static_cast<float>(volumeSteps(volumes.volume(bus)) + by) / kVolumeSteps);
    show();
}

void SettingsScreen::stepGraphics(int by) {
    auto& quality = engine().extension<engine::GraphicsQuality>();
    // An empty choice is the first entry, so up from automatic gives Low whichever preset is in
    // force, and down from Low returns to automatic.
    quality.choose(stepped(kPresets, quality.chosen(), by));
    show();
}

void SettingsScreen::stepDifficulty(int by) {
    // Steps from the stored level, not the one being raced: with Easy stored and this run at Hard,
    // up asks for Normal.
    difficulty::set(engine(), stepped(kLevels, storedLevel(engine()), by));
    show();
}

void SettingsScreen::show() {
    const auto& volumes = engine().extension<engine::AudioVolumes>();
    const auto percent = [](float volume) { return fmt::format("{} %", volumeSteps(volume) * 100 / kVolumeSteps); };
    musicValue->setText(percent(volumes.volume(engine::AudioBus::Music)));
    effectsValue->setText(percent(volumes.volume(engine::AudioBus::Effects)));

    const auto& quality = engine().extension<engine::GraphicsQuality>();
    const std::string preset = titled(engine::graphicsPresetName(quality.preset()));
    // The preset in force is named even when the player chose none, for example "Auto (Medium)".
    graphicsValue->setText(quality.chosen() ? preset : fmt::format("Auto ({})", preset));

    const difficulty::Level stored = storedLevel(engine());
    const difficulty::Level racing = difficulty::get(engine());
    std::string level = titled(difficulty::name(stored));
    // With Easy stored and a run at Hard the label reads "Easy (Hard for this run)".
    if (racing != stored) level += fmt::format(" ({} for this run)", titled(difficulty::name(racing)));
    difficultyValue->setText(std::move(level));
    ghostCaption->setText(replay::ghostShown(engine().prefs()) ? "Ghost car: on" : "Ghost car: off");
}
