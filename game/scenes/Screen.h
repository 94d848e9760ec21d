#pragma once

// A full-window layer the in-game host lays over the current scene (the hidden-object screen,
// the map, the minigame popup), with its open and close life cycle. While a screen is in the
// tree the HUD counts it (Back in place of Map) and the current scene is hidden.
//
// Closing (Close): a "screen_complete" overlay over a picture of the last frame ("screenshot")
// joins the host and the screen hides; the HUD's layout, the screen's count and the HUD panel's
// priority-1 content (the find list or inventory pushed for the screen) go back at once
// (OnClosed, which runs once however the screen ends). When that overlay ends, the close
// effects (CloseTo) go to the current universe, and only then the screen removes itself.
//
// Layers of the host by z-order: the scene 0 (the blurred background takes its layer),
// screens and popups 1, full screens 2, the HUD 5, overlays 0x40000000.
//
// Main thread only.

#include "engine/DynamicWidget.h"
#include "engine/OverlayAnimation.h"
#include "framework/RemovalListener.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/SceneDefinitions.h"

#include <vector>

// Widgets hear animations already (PassiveWidget is an AnimationListener).
class Screen : public DynamicWidget, public RemovalListener {
public:
    static constexpr int kZOrder = 1;

    Screen();
    ~Screen() override;

    // The HUD counts the screen up; the current scene hides.
    void AddedToManager(WidgetManager* manager) override;
    // OnClosed when it has not run.
    void RemovedFromManager(WidgetManager* manager) override;

    // The "screen_complete" close; nothing while the screen is closing or has closed. The HUD's
    // Back calls it on the open screen (a popup overrides it with its own fade).
    virtual void Close();
    // The HUD and the scene given back; at most once per screen.
    virtual void OnClosed();
    // The "screen_complete" close (the base one, for popups too), with the effects (owned by
    // the definitions; null for none) applied when its overlay has ended; on a screen closing
    // or closed already, the effects apply at once.
    void CloseTo(const std::vector<EntityEffect>* effects);

    // The close overlay's end: the effects, then the screen goes.
    void OnAnimationDone(int id) override;
    void OnWidgetRemoved(int) override {}

    Widget* GetContent() const { return mContent; }
    OverlayAnimation* GetCloseOverlay() const { return mCloseOverlay.Get(); }
    bool IsClosing() const { return mCloseOverlay.Get() != nullptr; }
    bool IsClosed() const { return mClosed; }

protected:
    // The child that holds what the screen shows (the subclass makes it).
    void SetContent(Widget* content);
    // The base close: what Close does for every screen but a popup.
    void CloseWithOverlay();

    Widget* mContent = nullptr;                               // a child
    WeakWidget<OverlayAnimation> mCloseOverlay;               // in the host, not owned
    const std::vector<EntityEffect>* mCloseEffects = nullptr; // the definitions'
    bool mClosed = false;
};

// A picture of the last drawn frame at (0, 0), owning its image; null without a renderer.
DynamicWidget* CaptureLastFrame();
