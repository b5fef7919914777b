// The settings screen through the real scenes: each control changes its value, stores it and
// applies it at once (the volumes reach the mixer, the preset the graphics quality, the level the
// difficulty races run at); the next run shows and applies what was stored; opened from a paused
// race, Back (or Escape) leaves the race paused on its pause panel.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_volumes.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/render/graphics_quality.hpp"
#include "race/replay/ghost.hpp"
#include "race/vehicles/difficulty.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "racetest/race_scene_driver.hpp"
#include "settings_scene_test.hpp"

namespace {

const std::string kSettings = "Canvas/SettingsPanel";
const std::string kCard = kSettings + "/Card";

class Settings : public SettingsSceneTest {
protected:
    std::string shown(const std::string& row) { return text(kCard + "/" + row + "/Value"); }
    void press(const std::string& row, const char* button, int times) {
        for (int i = 0; i < times; ++i) click(kCard + "/" + row + "/" + button);
        frames(1);
    }
    // What the mixer gives for a music source of 0.5 and an effect of 0.125, each at its bus's
    // volume.
    float heard() {
        std::vector<engine::AudioSource*> sources;
        for (auto [bus, level] :
             {std::pair{engine::AudioBus::Music, 0.5f}, std::pair{engine::AudioBus::Effects, 0.125f}}) {
            auto& s = e().createObject("Sound").addComponent<engine::AudioSource>();
            s.clip = std::make_shared<const engine::AudioClip>("level", 44100, std::vector<float>(8, level));
            s.bus = bus;
            s.play();
            sources.push_back(&s);
        }
        engine::AudioMixer mixer;
        std::vector<float> out(2 * 2);
        mixer.mix(e(), out);
        for (auto* s : sources) s->stop();
        return out[0];
    }
};

TEST_F(Settings, EachControlChangesStoresAndAppliesItsValue) {
    openSettings();
    ASSERT_TRUE(visible(kSettings));
    EXPECT_EQ(shown("Music"), "100 %");
    EXPECT_EQ(shown("Effects"), "100 %");
    EXPECT_EQ(shown("Graphics"), "Auto (High)");  // headless, no renderer named: High
    EXPECT_EQ(shown("Difficulty"), "Normal");
    EXPECT_FLOAT_EQ(heard(), 0.625f);

    const auto volume = [this](const char* key, float stored, float mixed) {
        return [this, key, stored, mixed] {
            EXPECT_FLOAT_EQ(e().prefs().getFloat(key), stored);
            EXPECT_FLOAT_EQ(heard(), mixed);
        };
    };
    const auto preset = [this](const char* stored, engine::GraphicsPreset inEffect) {
        return [this, stored, inEffect] {
            EXPECT_EQ(e().prefs().getString(engine::kGraphicsPresetKey), stored);
            EXPECT_EQ(e().extension<engine::GraphicsQuality>().preset(), inEffect);
        };
    };
    const auto level = [this](const char* stored, difficulty::Level racing) {
        return [this, stored, racing] {
            EXPECT_EQ(e().prefs().getString(difficulty::kPrefsKey), stored);
            EXPECT_EQ(difficulty::get(e()), racing);
        };
    };
    struct Step {
        const char* row;
        const char* button;
        int presses;
        const char* shown;
        std::function<void()> applied;
    };
    const Step steps[] = {
        {"Music", "Down", 3, "70 %", volume(engine::kMusicVolumeKey, 0.7f, 0.35f + 0.125f)},
        {"Music", "Down", 8, "0 %", volume(engine::kMusicVolumeKey, 0, 0.125f)},  // held at silent
        {"Music", "Up", 4, "40 %", volume(engine::kMusicVolumeKey, 0.4f, 0.2f + 0.125f)},
        {"Effects", "Down", 2, "80 %", volume(engine::kEffectsVolumeKey, 0.8f, 0.2f + 0.1f)},
        {"Effects", "Up", 5, "100 %", volume(engine::kEffectsVolumeKey, 1, 0.2f + 0.125f)},  // held at full
        {"Graphics", "Up", 1, "Low", preset("low", engine::GraphicsPreset::Low)},
        {"Graphics", "Up", 1, "Medium", preset("medium", engine::GraphicsPreset::Medium)},
        {"Graphics", "Up", 2, "High", preset("high", engine::GraphicsPreset::High)},
        {"Graphics", "Down", 2, "Low", preset("low", engine::GraphicsPreset::Low)},
        {"Graphics", "Down", 2, "Auto (High)", preset("", engine::GraphicsPreset::High)},
        {"Difficulty", "Down", 2, "Easy", level("easy", difficulty::Level::Easy)},
        {"Difficulty", "Up", 1, "Normal", level("normal", difficulty::Level::Normal)},
        {"Difficulty", "Up", 3, "Hard", level("hard", difficulty::Level::Hard)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.row << " " << s.button << " x" << s.presses);
        press(s.row, s.button, s.presses);
        EXPECT_EQ(shown(s.row), s.shown);
        s.applied();
    }
    EXPECT_FALSE(e().prefs().hasKey(engine::kGraphicsPresetKey)) << "Auto removes the stored choice";
}

TEST_F(Settings, AutoShowsThePresetTheRendererDecided) {
    e().extension<engine::GraphicsQuality>().setRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
    openSettings();
    EXPECT_EQ(shown("Graphics"), "Auto (Low)");
    press("Graphics", "Up", 3);
    EXPECT_EQ(shown("Graphics"), "High");
}

TEST_F(Settings, ALevelSetForTheRunIsShownBesideTheStoredOne) {
    difficulty::overrideForRun(e(), difficulty::Level::Hard);
    openSettings();
    EXPECT_EQ(shown("Difficulty"), "Normal (Hard for this run)");
    press("Difficulty", "Down", 1);
    EXPECT_EQ(shown("Difficulty"), "Easy (Hard for this run)");
    EXPECT_EQ(e().prefs().getString(difficulty::kPrefsKey), "easy");
    EXPECT_EQ(difficulty::get(e()), difficulty::Level::Hard);
}

TEST_F(Settings, TheNextRunShowsAndAppliesTheStoredValues) {
    openSettings();
    press("Music", "Down", 2);
    press("Effects", "Down", 5);
    press("Graphics", "Up", 2);
    press("Difficulty", "Up", 1);
    click(kCard + "/PersonalisedAdsButton");
    click(kCard + "/BackButton");
    frames(1);
    EXPECT_FALSE(visible(kSettings));

    startEngine();  // the next run of the program, on the same store
    EXPECT_FLOAT_EQ(heard(), 0.4f + 0.0625f);
    EXPECT_EQ(e().extension<engine::GraphicsQuality>().preset(), engine::GraphicsPreset::Medium);
    EXPECT_EQ(difficulty::get(e()), difficulty::Level::Hard);
    openSettings();
    EXPECT_EQ(shown("Music"), "80 %");
    EXPECT_EQ(shown("Effects"), "50 %");
    EXPECT_EQ(shown("Graphics"), "Medium");
    EXPECT_EQ(shown("Difficulty"), "Hard");
    EXPECT_EQ(text(kCard + "/PersonalisedAdsButton/Text"), "Personalised ads: off");
}

TEST_F(Settings, OpenedFromThePausePanelBackLeavesTheRacePaused) {
    const std::string settings = "Menus/SettingsPanel";
    load("timeChallenge");
    startRace();
    frames(30);
    click("HUD/PauseButton");
    frames(1);
    EXPECT_FALSE(visible(settings));
    click("Menus/PausePanel/SettingsButton");
    frames(1);
    ASSERT_TRUE(visible(settings));
    // The race's music answers to the music volume, the rest to the effects'.
    for (const char* music : {"Audio/Music", "Audio/FinishMusic"})
        EXPECT_EQ(object(music).getComponent<engine::AudioSource>()->bus, engine::AudioBus::Music) << music;
    for (const char* effect : {"Audio/GetReady", "Audio/Go", "PlayerCar"})
        EXPECT_EQ(object(effect).getComponent<engine::AudioSource>()->bus, engine::AudioBus::Effects) << effect;
    const float clock = LapTimeManager::rawTime;
    click(settings + "/Card/Music/Down");
    frames(10);
    EXPECT_EQ(text(settings + "/Card/Music/Value"), "90 %");
    EXPECT_EQ(e().time().timeScale, 0.0f);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, clock);
    click(settings + "/Card/BackButton");
    frames(1);
    EXPECT_FALSE(visible(settings));
    EXPECT_TRUE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 0.0f);

    // While the screen is open the keys work only its own controls: R holds no reverse button
    // beneath it, and Escape closes the screen alone, the pause panel's own Escape (resume)
    // waiting beneath it.
    click("Menus/PausePanel/SettingsButton");
    auto& controls = *object("PlayerCar").getComponent<MovementControls>();
    e().input().setKey("r", true);
    frames(3);  // a held reverse button shows from the frame after the press
    EXPECT_FALSE(controls.reverse);
    e().input().setKey("r", false);
    e().input().setKey("escape", true);
    frames(1);
    e().input().setKey("escape", false);
    frames(1);
    EXPECT_FALSE(visible(settings));
    EXPECT_TRUE(visible("Menus/PausePanel"));
    EXPECT_EQ(e().time().timeScale, 0.0f);
    EXPECT_FLOAT_EQ(LapTimeManager::rawTime, clock);
}

}  // namespace

namespace {

TEST_F(Settings, TheGhostSwitchGoesOffAndOnAndIsKept) {
    openSettings();
    const std::string ghost = kCard + "/GhostButton";
    EXPECT_EQ(text(ghost + "/Text"), "Ghost car: on");
    EXPECT_TRUE(replay::ghostShown(e().prefs())) << "shown while nothing is stored";
    click(ghost);
    EXPECT_EQ(text(ghost + "/Text"), "Ghost car: off");
    EXPECT_EQ(e().prefs().getInt(replay::kGhostShownKey), 0);
    startEngine();  // the next run keeps it
    openSettings();
    EXPECT_EQ(text(ghost + "/Text"), "Ghost car: off");
    EXPECT_FALSE(replay::ghostShown(e().prefs()));
    click(ghost);
    EXPECT_EQ(text(ghost + "/Text"), "Ghost car: on");
    EXPECT_TRUE(replay::ghostShown(e().prefs()));
}

}  // namespace
