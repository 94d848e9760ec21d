#pragma once

// The in-game host as the rest of the game reaches it. The shell makes it when the player
// enters the game (the main menu's "play", the difficulty chooser's "close") or the screen
// saver starts, and pauses its music; the scenes ask it for a change of scene, the opening of
// a hidden-object screen or a minigame, and the music of what is shown. The game's own is the
// in-game host's service (SceneMenu::Service): it makes hosts and hands every request to the
// one in the widget tree; while there is none, a request is one line in the debug log (music
// plays nowhere: the menus' backdrop scenes ask for it too). Tests install their own. Main
// thread only.

#include <string>

class Menu;

class InGameHost {
public:
    virtual ~InGameHost() = default;

    // A new host, not shown yet (the caller shows it with Menu::Show), or null when none can be
    // made. It loads the current universe's scene (in screen-saver mode the caller has made
    // the screen-saver scene current).
    virtual Menu* MakeSceneMenu() = 0;
    // Whether a host is in the widget tree.
    virtual bool Exists() = 0;
    // The host's part of the script words "pause-music" and "resume-music", after the
    // application's own; nothing while no host exists.
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;

    // The scene of that name behind the transition script (empty: the host's own).
    virtual void LoadScene(const std::string& scene, const std::string& transition) = 0;
    // Mode 1 a hidden-object screen, 2 a minigame screen; (x, y) is where it opens from.
    virtual void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y) = 0;
    // The same as a popup over the scene.
    virtual void OpenPopupMinigame(int mode, const std::string& name, float x, float y) = 0;
    // The track's script; nothing when that track already plays.
    virtual void PlayMusic(const std::string& track) = 0;
    // A minigame popup opened again: the one a newer minigame screen replaced, once that one
    // has closed. Without a host (the default), one line in the debug log.
    virtual void RestoreMinigamePopup(const std::string& minigame);
};

// Null puts the game's own back. Not owned.
void SetInGameHost(InGameHost* host);
// The installed host, else the game's own: never null.
InGameHost* GetInGameHost();
