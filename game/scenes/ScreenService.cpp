/*
 * Answers what is open by asking the screen classes for their current instance, and passes
 * requests on to it. The service itself keeps just the map and the pending blur, both by weak
 * reference. mBlurPending and mPendingBlur change together: OpenBlurredBackground sets them, and
 * CreateMinigameScreen or CloseBlurredBackground clears them.
 */
#include "game/scenes/ScreenService.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/effects/BlurredBackground.h"
#include "game/scenes/FullScreen.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/scenes/Map.h"
#include "game/scenes/MinigameScreen.h"
#include "game/shell/Universe.h"

namespace {

// In the tree, not on its way out.
template <typename T> T* Shown(T* widget) {
    return widget != nullptr && widget->mParent != nullptr ? widget : nullptr;
}

} // namespace

ScreenService& ScreenService::Instance() {
    static ScreenService service;
    return service;
}

void ScreenService::Install() {
    SetGameScreens(&Instance());
    SetGameMinigameScreen(&Instance());
}

void ScreenService::Uninstall() {
    SetGameScreens(nullptr);
    SetGameMinigameScreen(nullptr);
}

DynamicWidget* ScreenService::CreateHiddenObjectScreen(const std::string& instance, float x, float y) {
    // A popup's blur is no full screen's to hold.
    CloseBlurredBackground();
    return new HiddenObjectScreen(instance, x, y);
}

DynamicWidget* ScreenService::CreateMinigameScreen(const std::string& minigame) {
    // Read before the reset below. The pending pair is cleared whichever way the popup is built,
    // so no later screen can take the same blur again.
    BlurredBackground* held = mBlurPending ? mPendingBlur.Get() : nullptr;
    mBlurPending = false;
    mPendingBlur.Reset();
    // Without one (none was opened, or it went with its host) the popup opens its own.
    if (held == nullptr || held != BlurredBackground::GetOpen())
        return new MinigameScreen(minigame, PopupScreen::Blur::kOpenOnJoin);
    // The popup takes the reference over; a later CloseBlurredBackground finds nothing pending and
    // releases nothing.
    return new MinigameScreen(minigame, PopupScreen::Blur::kHeld, held);
}

Widget* ScreenService::GetFullScreen() {
    // Passed on without the parent test that Shown makes, as in GetPopupScreen.
    return FullScreen::GetCurrent();
}

Widget* ScreenService::GetPopupScreen() {
    return PopupScreen::GetCurrent();
}

DynamicWidget* ScreenService::GetMap() {
    // The weak reference covers a destroyed map, and Shown one that is alive but out of the tree.
    return Shown(mMap.Get());
}

bool ScreenService::IsMapOpen() {
    return GetMap() != nullptr;
}

bool ScreenService::HasHiddenObjectScene() {
    return HiddenObjectScene::GetCurrent() != nullptr;
}

Widget* ScreenService::GetHiddenObjectScreen() {
    return Shown(HiddenObjectScreen::GetCurrent());
}

void ScreenService::CompleteHiddenObjectScreen() {
    // Without a shown screen the request is logged and dropped, not kept for a later one.
    if (HiddenObjectScreen* screen = Shown(HiddenObjectScreen::GetCurrent()))
        screen->Complete();
    else
        DebugLogLine("no hidden-object screen to complete");
}

void ScreenService::ShowItemListOverlay() {
    if (HiddenObjectScreen* screen = Shown(HiddenObjectScreen::GetCurrent()))
        screen->ShowItemListOverlay();
    else
        DebugLogLine("no hidden-object screen to list");
}

void ScreenService::OpenBlurredBackground() {
    // One left from a load that never built its popup goes back first.
    CloseBlurredBackground();
    ::OpenBlurredBackground();
    mBlurPending = true;
    // Held weakly, so a blur destroyed with its host reads as null later instead of dangling.
    mPendingBlur.Set(BlurredBackground::GetOpen());
}

void ScreenService::CloseBlurredBackground() {
    if (!mBlurPending) return;
    mBlurPending = false;
    BlurredBackground* blur = mPendingBlur.Get();
    mPendingBlur.Reset();
    // If the pending blur has gone or another one is open now, nothing is released, so a blur
    // opened by someone else keeps its count.
    if (blur != nullptr && blur == BlurredBackground::GetOpen()) blur->Release();
}

DynamicWidget* ScreenService::CreateMap() {
    return new Map();
}

Widget* ScreenService::GetMapScreen() {
    return GetMap();
}

void ScreenService::CloseScreen(Widget* widget) {
    // The cast gives null for a null widget and for one that is no Screen, so both are ignored. A
    // screen without a parent is ignored too.
    auto* screen = dynamic_cast<Screen*>(widget);
    if (screen == nullptr || screen->mParent == nullptr || screen->IsClosing() || screen->IsClosed()) return;
    screen->Close();
}

Widget* ScreenService::GetOpenScreen() {
    // Open here means the minigame screen alone; with just the map or a hidden-object screen up
    // the answer is null.
    return Shown(MinigameScreen::GetCurrent());
}

void ScreenService::CloseTo(const std::vector<EntityEffect>* effects) {
    // A screen that is closing but still has its parent is found here too; its CloseTo then
    // applies the effects at once.
    if (MinigameScreen* screen = Shown(MinigameScreen::GetCurrent())) {
        screen->CloseTo(effects);
        return;
    }
    DebugLogLine("no minigame screen to close: its effects apply at once");
    if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
}

Minigame* ScreenService::LoadMinigame(const MinigameSceneRecord& definition) {
    // Null comes back when no minigame screen is in the tree; otherwise the result is the screen's
    // own.
    MinigameScreen* screen = Shown(MinigameScreen::GetCurrent());
    if (screen == nullptr) {
        DebugLogLine(
            FormatString("no minigame screen: minigame \"%s\" not loaded", definition.mName.c_str()));
        return nullptr;
    }
    return screen->LoadMinigame(definition);
}
