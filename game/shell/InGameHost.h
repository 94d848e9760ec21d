#pragma once

// The in-game host as the rest of the shell reaches it: the menu that hosts play, made when the
// player enters the game (the main menu's "play", the difficulty chooser's "close") or the
// screen saver starts, its own music pause, and whether one is in the widget tree. The host
// installs itself here; until then a stand-in serves every request by logging one line and
// making nothing, so the front end stays where it is. Main thread only.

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

    // Not owned; null puts the stand-in back.
    static void Set(InGameHost* host);
    static InGameHost& Get();
};
