#pragma once

// The popup that hosts one minigame of "minigames.xml": a container the size of the
// minigame's background, centred on the screen (a non-zero "x" or "y" of the record takes the
// place of the centred value), holding the minigame the factory builds (CreateMinigame). The
// minigame's intro dialog shows as the popup joins; when it leaves, the current scene
// refreshes so that what the minigame changed shows at once.
//
// One minigame screen at a time: a new one replaces the open one, which goes at once, and
// remembers its minigame. When the new one later closes through CloseTo (its minigame solved),
// the host brings the remembered minigame back (RestoreMinigamePopup); a close by a click or
// the HUD's Back does not.
//
// A record that does not exist, or whose type word makes no minigame, gives a screen that
// removes itself as it joins, through the usual removal, so the HUD's count and the blur
// reference stay balanced. A background that is not there gives a container of size 0,
// centred.
//
// Main thread only.

#include "game/minigames/Minigame.h"
#include "game/scenes/PopupScreen.h"

#include <string>

class PassiveWidget;
struct MinigameSceneRecord;

class MinigameScreen : public PopupScreen {
public:
    // The blur as for PopupScreen.
    MinigameScreen(const std::string& name, Blur blur, BlurredBackground* held = nullptr);
    ~MinigameScreen() override;

    // The minigame screen made last, until it leaves the tree; null for none.
    static MinigameScreen* GetCurrent();

    // The minigame of the record built into the container, placed and added; null when the
    // factory made none. Also how a solved minigame brings its follow-up into the same screen.
    Minigame* LoadMinigame(const MinigameSceneRecord& definition);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // After the "screen_complete" close, the minigame this one replaced comes back.
    void OnAnimationDone(int id) override;

    const MinigameSceneRecord* GetDefinition() const { return mDefinition; }
    Minigame* GetMinigame() const { return mMinigame.Get(); }
    PassiveWidget* GetContainer() const { return mContainer; }
    const std::string& GetRememberedName() const { return mRemembered; }

private:
    const MinigameSceneRecord* mDefinition = nullptr; // the definitions'; null for none
    PassiveWidget* mContainer = nullptr;              // the content child
    WeakWidget<Minigame> mMinigame;                   // in the container
    std::string mRemembered;                          // the minigame this screen replaced
};
