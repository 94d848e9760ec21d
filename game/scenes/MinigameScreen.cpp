#include "game/scenes/MinigameScreen.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/PassiveWidget.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/Scene.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "graphics/Image.h"

namespace {
WeakWidget<MinigameScreen> gCurrent;
}

MinigameScreen::MinigameScreen(const std::string& name, Blur blur, BlurredBackground* held)
    : PopupScreen(blur, held) {
    if (MinigameScreen* open = GetCurrent()) {
        mRemembered = open->mDefinition != nullptr ? open->mDefinition->mName : std::string();
        if (open->mParent != nullptr) open->Remove();
    }
    gCurrent.Set(this);
    mDefinition = FindMinigameScene(name);
    mContainer = new PassiveWidget(0, 0, nullptr, false);
    SetContent(mContainer);
    if (mDefinition == nullptr) {
        DebugLogLine(FormatString("minigame screen: no minigame \"%s\"", name.c_str()));
        return;
    }
    LoadMinigame(*mDefinition);
}

MinigameScreen::~MinigameScreen() {
    if (gCurrent.Is(mId)) gCurrent.Reset();
}

MinigameScreen* MinigameScreen::GetCurrent() {
    return gCurrent.Get();
}

Minigame* MinigameScreen::LoadMinigame(const MinigameSceneRecord& definition) {
    Minigame* minigame = GetMinigameFactory()->CreateMinigame(definition);
    if (minigame == nullptr) return nullptr;
    Image* background = GetImageByName(definition.mBackground);
    const int width = background != nullptr ? background->GetWidth() : 0;
    const int height = background != nullptr ? background->GetHeight() : 0;
    int x = (mWidth - width) / 2;
    int y = (mHeight - height) / 2;
    if (definition.mX != 0) x = definition.mX;
    if (definition.mY != 0) y = definition.mY;
    mContainer->Resize(static_cast<float>(x), static_cast<float>(y), width, height);
    mMinigame.Set(minigame);
    mContainer->AddWidget(minigame);
    return minigame;
}

void MinigameScreen::AddedToManager(WidgetManager* manager) {
    PopupScreen::AddedToManager(manager);
    Minigame* minigame = mMinigame.Get();
    if (minigame == nullptr) {
        DebugLogLine("minigame screen without a minigame: it closes at once");
        Remove();
        return;
    }
    minigame->ShowIntroDialog();
}

void MinigameScreen::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent.Is(mId)) gCurrent.Reset();
    if (Scene* scene = Scene::GetCurrentScene()) scene->RefreshState();
    PopupScreen::RemovedFromManager(manager);
}

void MinigameScreen::OnAnimationDone(int id) {
    const bool closed = mCloseOverlay.Is(id);
    Screen::OnAnimationDone(id);
    if (!closed || mRemembered.empty()) return;
    const std::string name = std::move(mRemembered);
    mRemembered.clear();
    GetInGameHost()->RestoreMinigamePopup(name);
}
