/*
 * Tracks the full screen that joined the tree last through a weak reference, and switches the
 * layers beneath it off on joining and on again on leaving. The popup and the minigame are looked
 * up afresh both times, so those shown again are whichever are current by then.
 */
#include "game/scenes/FullScreen.h"

#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/PopupScreen.h"
#include "game/scenes/Scene.h"
#include "game/scenes/ScreenService.h"

namespace {
WeakWidget<FullScreen> gCurrent;
}

FullScreen::FullScreen() {
    mZOrder = kZOrder;
}

FullScreen::~FullScreen() {
    // A newer screen may have taken the reference over, and must keep it.
    if (gCurrent.Is(mId)) gCurrent.Reset();
}

FullScreen* FullScreen::GetCurrent() {
    FullScreen* current = gCurrent.Get();
    // A screen without a parent has left the tree and counts as none.
    return current != nullptr && current->mParent != nullptr ? current : nullptr;
}

void FullScreen::AddedToManager(WidgetManager* manager) {
    Screen::AddedToManager(manager);
    gCurrent.Set(this);
    // The map can itself be the screen that is joining, and must not remove itself.
    if (Widget* map = ScreenService::Instance().GetMap(); map != nullptr && map != this) map->Remove();
    if (PopupScreen* popup = PopupScreen::GetCurrent()) popup->SetVisible(false);
    if (Minigame* minigame = GetCurrentMinigame()) minigame->SetVisible(false);
}

void FullScreen::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent.Is(mId)) gCurrent.Reset();
    GetGameHud()->RemovePanelContent(2);
    if (Scene* scene = Scene::GetCurrentScene()) scene->SetVisible(true);
    if (Minigame* minigame = GetCurrentMinigame()) minigame->SetVisible(true);
    if (PopupScreen* popup = PopupScreen::GetCurrent()) popup->SetVisible(true);
    Screen::RemovedFromManager(manager);
}
