#pragma once

// The screens as the rest of the game reaches them: one object answers both GameScreens (the
// host, the action overlays, the HUD) and GameMinigameScreen (the minigames), so the open
// popup, the open minigame screen and the blur handed from the host to the popup are one state.
// The game installs it at start-up (Install) and takes it out at shut-down.
//
// The blur hand-over: the host opens the blurred background before it loads a popup; the next
// minigame screen it builds takes that reference over. A hidden-object screen built instead,
// or a load dropped before anything was built (CloseBlurredBackground), gives it back, so the
// count stays balanced whatever the load comes to. A minigame screen built without one (the
// host bringing a replaced minigame back) opens its own.
//
// The map (Map) is made here (CreateMap) and names itself (SetMap) while it is in the tree.
//
// Main thread only.

#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/WeakWidget.h"

class BlurredBackground;

class ScreenService : public GameScreens, public GameMinigameScreen {
public:
    static ScreenService& Instance();
    // Installs the service in both seams; Uninstall puts the stand-ins back.
    static void Install();
    static void Uninstall();

    // GameScreens.
    DynamicWidget* CreateHiddenObjectScreen(const std::string& instance, float x, float y) override;
    DynamicWidget* CreateMinigameScreen(const std::string& minigame) override;
    Widget* GetFullScreen() override;
    Widget* GetPopupScreen() override;
    bool IsMapOpen() override;
    bool HasHiddenObjectScene() override;
    void CompleteHiddenObjectScreen() override;
    void ShowItemListOverlay() override;
    void OpenBlurredBackground() override;
    void CloseBlurredBackground() override;
    // A new map screen, not in the tree yet.
    DynamicWidget* CreateMap() override;
    Widget* GetHiddenObjectScreen() override;
    Widget* GetMapScreen() override;
    // Back: the screen's own close (a popup's fade, else "screen_complete" without effects).
    void CloseScreen(Widget* screen) override;

    // GameMinigameScreen.
    Widget* GetOpenScreen() override;
    void CloseTo(const std::vector<EntityEffect>* effects) override;
    Minigame* LoadMinigame(const MinigameSceneRecord& definition) override;

    // The open map (null: none); not owned.
    void SetMap(DynamicWidget* map) { mMap.Set(map); }
    // Forgets the open map when it is that one.
    void ForgetMap(const DynamicWidget* map) {
        if (map != nullptr && mMap.Is(map->mId)) mMap.Reset();
    }
    DynamicWidget* GetMap();

    // The host's blur that no popup has taken yet.
    bool IsBlurPending() const { return mBlurPending; }

private:
    bool mBlurPending = false;
    WeakWidget<BlurredBackground> mPendingBlur;
    WeakWidget<DynamicWidget> mMap;
};
