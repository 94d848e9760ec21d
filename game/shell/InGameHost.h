#pragma once

// What the scenes ask of the in-game host: a change of scene, the opening of a hidden-object
// screen or a minigame, and the music of what is shown. The host installs itself while it
// exists; until one is installed, every call writes one line to the debug log and does
// nothing, so a scene action that changes screens is then only its changes to the saved
// game. Main thread only.

#include <string>

class InGameHost {
public:
    virtual ~InGameHost() = default;

    // The scene of that name behind the transition script (empty: the host's own).
    virtual void LoadScene(const std::string& scene, const std::string& transition) = 0;
    // Mode 1 a hidden-object screen, 2 a minigame screen; (x, y) is where it opens from.
    virtual void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y) = 0;
    // The same as a popup over the scene.
    virtual void OpenPopupMinigame(int mode, const std::string& name, float x, float y) = 0;
    // The track's script; nothing when that track already plays.
    virtual void PlayMusic(const std::string& track) = 0;
};

// Null puts the stand-in back. Not owned.
void SetInGameHost(InGameHost* host);
// The installed host, else the stand-in: never null.
InGameHost* GetInGameHost();
