#pragma once
// The settings screen, opened over the main menu or a race's pause panel: music and effects
// volumes, the graphics preset, the difficulty and the Time Challenge's ghost car, each applied at
// once (the ghost from the next race) and kept in the preference store. The personalised-ads toggle
// (menus/personalised_ads.hpp) and the list of controls lie on it too. Closing it shows again what lay beneath, so a
// paused race stays paused.

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"

class SettingsScreen : public engine::BehaviourOf<SettingsScreen> {
public:
    engine::GameObject* panel = nullptr;  // the screen
    engine::ui::Text* musicValue = nullptr;
    engine::ui::Text* effectsValue = nullptr;
    engine::ui::Text* graphicsValue = nullptr;
    engine::ui::Text* difficultyValue = nullptr;
    engine::ui::Text* ghostCaption = nullptr;  // the ghost switch's caption

    // At creation: the screen goes off.
    void awake() override;
    // Shows the screen with the values in effect.
    void Open();
    void Close();
    // Volumes go down or up by a tenth, from silent to full.
    void MusicDown();
    void MusicUp();
    void EffectsDown();
    void EffectsUp();
    // The graphics preset steps through Auto, Low, Medium and High.
    void GraphicsDown();
    void GraphicsUp();
    // The stored difficulty steps through Easy, Normal and Hard (a level set for this run, by the
    // command line, stays in force and is shown beside it).
    void DifficultyDown();
    void DifficultyUp();
    // Switches the ghost of the best lap off or on.
    void ToggleGhost();

private:
    void stepVolume(engine::AudioBus bus, int by);
    void stepGraphics(int by);
    void stepDifficulty(int by);
    void show();
};
