#pragma once
// The name-entry screen: asks once for the player's name and keeps it in the preference store
// under "NameCollected"; its next button goes to mode selection.

#include <string>

#include "engine/core/game_object.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"

class MainMenu : public engine::BehaviourOf<MainMenu> {
public:
    engine::ui::InputField* nameCollector = nullptr;
    engine::ui::Text* displayText = nullptr;
    std::string fieldInfo;
    std::string savedFieldInfo;
    std::string loadSavedFieldInfo;
    engine::GameObject* infoContainer = nullptr;  // the name-entry panel
    engine::GameObject* infoCollected = nullptr;  // shown once a name is stored

    // Before the first frame: shows the stored name, or the name-entry panel when there is none.
    void start() override;
    // Stores the typed name, malformed UTF-8 replaced by U+FFFD (an empty text is refused).
    void CollectedInfo();
    void NextScene();
};
