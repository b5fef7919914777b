#include "menus/mode_selected.hpp"

void ModeSelected::start() { quitPanel->setActive(false); }
void ModeSelected::LoadTimeChallenge() { engine().loadScene("timeChallenge"); }
void ModeSelected::LoadBestTimeChallenge() { engine().loadScene("bestTimeAttack"); }
void ModeSelected::LoadSecondBestTimeChallenge() { engine().loadScene("bestTimeAttackNew"); }
void ModeSelected::QuitPanelActivator() { quitPanel->setActive(true); }
void ModeSelected::Quit() { engine().application().quit(); }
void ModeSelected::NotQuiting() { quitPanel->setActive(false); }
