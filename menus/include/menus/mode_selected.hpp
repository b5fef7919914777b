#pragma once
// Mode selection: three race modes and quitting with confirmation.

#include "engine/core/game_object.hpp"

class ModeSelected : public engine::BehaviourOf<ModeSelected> {
public:
    engine::GameObject* quitPanel = nullptr;

    void start() override;
    void LoadTimeChallenge();
    void LoadBestTimeChallenge();
    void LoadSecondBestTimeChallenge();
    void QuitPanelActivator();
    // Ends the program cleanly at the end of the frame.
    void Quit();
    void NotQuiting();
};
