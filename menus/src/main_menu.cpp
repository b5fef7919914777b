/*
 * Reads the stored name once at start to choose which of two panels shows, then swaps them when a
 * name is typed and stored.
 */
#include "menus/main_menu.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/text_encoding.hpp"

void MainMenu::start() {
    loadSavedFieldInfo = engine().prefs().getString("NameCollected");
    engine::logMessage(engine().log(), loadSavedFieldInfo);
    const bool stored = !loadSavedFieldInfo.empty();
    infoCollected->setActive(stored);
    infoContainer->setActive(!stored);
    if (stored) displayText->setText(loadSavedFieldInfo);
}

void MainMenu::CollectedInfo() {
    // Typed bytes need not be UTF-8 (a Latin-1 keyboard, a --name option): malformed ones become U+FFFD.
    savedFieldInfo = engine::decodeUtf8(nameCollector->text());
    // The field gets the repaired text back, so the player sees exactly what is stored.
    nameCollector->setText(savedFieldInfo);
    fieldInfo = savedFieldInfo;
    // Returning here leaves the store and both panels untouched.
    if (savedFieldInfo.empty()) return;
    engine().prefs().setString("NameCollected", savedFieldInfo);
    displayText->setText(savedFieldInfo);
    infoContainer->setActive(false);
    infoCollected->setActive(true);
}

void MainMenu::NextScene() { engine().loadScene("ModeSelection"); }
