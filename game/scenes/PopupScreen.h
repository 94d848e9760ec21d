#pragma once

// A screen shown over the scene blurred behind it (the minigame popup). It holds one reference
// of the shared blurred background: the host opens one before it builds a popup and the popup
// takes it over (blur held); a popup built without one (a minigame brought back after the one
// that replaced it) opens its own as it joins. The reference goes back exactly once, at the
// popup's close or its removal, whichever comes first. While the popup is in the tree it is
// the current popup and holds the current scene (one interactive hold).
//
// Closing by a click that reaches the popup itself (not one of its children) or by the HUD's
// Back (Close): a "popup_fade" overlay over a picture of the last frame ("old"), at the
// popup's layer so it stays under the HUD, and the popup goes at once, without effects. A
// CloseTo goes through the "screen_complete" close as any screen's.
//
// Main thread only.

#include "game/scenes/Screen.h"

class BlurredBackground;
class Scene;

class PopupScreen : public Screen {
public:
    enum class Blur { kOpenOnJoin, kHeld };

    // Held: the reference the host opened (null when it opened none: nothing to give back).
    explicit PopupScreen(Blur blur, BlurredBackground* held = nullptr);
    ~PopupScreen() override;

    // The popup in the tree now; null for none.
    static PopupScreen* GetCurrent();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // A press on the popup itself closes it.
    void MouseDownCount(int x, int y, int clickCount) override;
    void Close() override;
    void OnClosed() override;

    bool IsBlurHeld() const { return mBlurHeld; }

private:
    // The blur reference back, when held.
    void CloseBlur();

    bool mBlurHeld;
    // The background whose reference is held: a release never reaches another one.
    WeakWidget<BlurredBackground> mBlur;
    WeakWidget<Scene> mHeldScene; // the scene whose hold it took
};
