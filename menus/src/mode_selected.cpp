/*
 * Connects the mode buttons to the scenes named in race_modes and keeps the quit panel hidden
 * until asked for.
 */
#include "menus/mode_selected.hpp"

#include "engine/core/engine.hpp"
#include "race/rules/race_modes.hpp"

void ModeSelected::start() { quitPanel->setActive(false); }
void ModeSelected::LoadTimeChallenge() { engine().loadScene(race_modes::kTimeChallenge.scene); }
void ModeSelected::LoadBestTimeChallenge() { engine().loadScene(race_modes::kBestTimeAttack.scene); }
// Loads the Grand Prix scene, despite the method's name.
void ModeSelected::LoadSecondBestTimeChallenge() { engine().loadScene(race_modes::kGrandPrix.scene); }
void ModeSelected::QuitPanelActivator() { quitPanel->setActive(true); }
void ModeSelected::Quit() { engine().application().quit(); }
void ModeSelected::NotQuiting() { quitPanel->setActive(false); }
