#pragma once

// An in-game host that is not there: no scene menu, no music, and the scenes and screens it is
// asked to open stay closed. A fake that records the requests overrides those calls only.

#include "game/shell/InGameHost.h"

#include <string>

class QuietInGameHost : public InGameHost {
public:
    Menu* MakeSceneMenu() override { return nullptr; }
    bool Exists() override { return false; }
    void PauseMusic() override {}
    void ResumeMusic() override {}
    void LoadScene(const std::string&, const std::string&) override {}
    void OpenHiddenObjectOrMinigame(int, const std::string&, float, float) override {}
    void OpenPopupMinigame(int, const std::string&, float, float) override {}
    void PlayMusic(const std::string&) override {}
};
