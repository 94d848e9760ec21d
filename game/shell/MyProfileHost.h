#pragma once

// The profiles' host for the game application's life: the save folder is the application's
// (GameApp::GetSaveFolder, with '/' for its '\\'), the selected slot's name becomes the
// application's player name, and a damaged profile file that cannot be kept aside tells the
// player that progress cannot be saved. The application caches its save folder on the main
// thread before the loading thread reads the profiles; the name is set on the loading thread
// then, before the main thread reads it.

#include "game/shell/ProfileManager.h"

class MyProfileHost : public ProfileHost {
public:
    std::filesystem::path GetSaveFolder() override;
    void SetPlayerName(const std::string& name) override;
    // A notice (the texts "saving_impossible_title" and "_text"); only a log line once the
    // application shuts down.
    void OnSavingImpossible() override;
};
