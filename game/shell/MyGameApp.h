#pragma once

// The game's application: the engine application fixed to Brindlewick (title, version, the
// 1280 x 720 screen, a quieter music volume, left-button presses only), with the game's board,
// buttons, screen transitions and title screen, its script values and five typed debug codes.
// On the loading thread it reads the game's data files and the profiles after the engine's
// tables, stepping the title screen's bar; at exit it saves the profiles.
//
// A driver, when given, is told of every update and every drawn frame (GameDriver);
// BRINDLEWICK_CLOSE_AFTER_MS closes the window that many milliseconds after start. Main
// thread only, except LoadResources (the loading thread).

#include "engine/GameApp.h"

#include <memory>

class GameDriver;
class MyProfileHost;

class MyGameApp : public GameApp {
public:
    // The game's typed codes (eight lower-case letters each, chosen by the build); they work
    // only while a profile is selected.
    static const char* const kAcknowledgeCode;  // plays "ding", then saves the profiles
    static const char* const kUnlockCode;       // the game beaten, every achievement and card
    static const char* const kInstantHintsCode; // toggles the profile's instant hints
    static const char* const kReloadTextsCode;  // reads both localization files again
    static const char* const kReloadScenesCode; // reads the scene, puzzle and minigame data again

    explicit MyGameApp(GameDriver* driver = nullptr);
    // Waits for the loading thread, takes every widget out of the tree, saves the profiles
    // unless the quit-without-saving code was typed, and empties the slots.
    ~MyGameApp() override;

    void Init() override;
    // The load sequence (LoadGameData): the engine's tables, then "game.xml"; the hidden-object,
    // minigame and minigame-script files; "scenes.xml" and "profiles.xml"; the localized texts
    // (not for a screen saver): a bar step after each group.
    void LoadResources() override;
    void UpdateFrames() override;
    bool DrawIfDirty() override;
    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override;

    int CountLoadSteps() override;
    void CreateBoard() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    ButtonWidget* CreateButton(int x, int y, const std::string& label) override;
    ButtonWidget* CreateCenteredButton(int x, int y, const std::string& label) override;
    Widget* CreateScreenTransition(Menu* menu) override;
    void HandleTypedCode(const std::string& code) override;
    std::string GetScriptVariable(const std::string& name) override;
    TitleScreen* CreateTitleScreen() override;

private:
    // Refused, with a log line, while anything shown points into the tables.
    void RereadSceneData();

    GameDriver* mDriver; // not owned; may be null
    std::unique_ptr<MyProfileHost> mProfileHost;
    int mCloseAfter = 0;
    bool mClosePosted = false;
};

// The one game application; set by its constructor, cleared by its destructor.
extern MyGameApp* gMyGameApp;
