#pragma once

// The overlay that covers the screen while the in-game host loads a scene or a screen on a
// loader thread. Its script, from the script library, animates a picture of the old screen
// (the object "screenshot", when one was taken) and holds the game's word "finish-loading":
// there the script waits (the script host's state 12) until the host reports that the load
// has finished; the new content is then built underneath, and the script goes on to reveal
// it. Load and script may meet in either order; the content is built once, before any command
// after the word runs, and never again, whatever else the script holds. Like every overlay it
// takes every click while it exists, so nothing under it is clicked during a load.
//
// A script that ends without having built writes its name to the debug log; its host then
// drops the load. Main thread only.

#include "engine/OverlayAnimation.h"

#include <functional>
#include <string>

class LoadingTransition : public OverlayAnimation {
public:
    static constexpr int kWaitLoading = kFirstHostWaitState;
    // The script word where the new content is built: a transition without it never shows it.
    static constexpr const char* kBuildWord = "finish-loading";

    // build makes the new content; it is called at most once, with this transition (which may
    // register objects of its own for the script, as a minigame screen is).
    LoadingTransition(const std::string& scriptName, bool takeScreenshot,
                      std::function<void(LoadingTransition&)> build);

    int HandleScriptCommand(const ScriptCommand& command) override;
    void OnScriptFinished() override;

    // The loader has finished: a script waiting at "finish-loading" builds and goes on; one
    // that has not reached it yet builds when it does.
    void OnLoadingDone();

    bool IsLoadingDone() const { return mLoadingDone; }
    bool HasBuilt() const { return mBuilt; }

private:
    void Build();

    std::function<void(LoadingTransition&)> mBuild;
    bool mLoadingDone = false;
    bool mBuilt = false;
};
