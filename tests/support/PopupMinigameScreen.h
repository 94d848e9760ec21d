#pragma once

// The minigame screen of a headless game: a popup over a host widget with a container centred
// on it, as the minigame screen lays one out, and the minigame in the container. Its close
// applies the effects and removes the popup at once; a fake that plays the close later
// overrides CloseTo.

#include "engine/DynamicWidget.h"
#include "engine/PassiveWidget.h"
#include "game/minigames/Minigame.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/Universe.h"

#include <vector>

class PopupMinigameScreen : public GameMinigameScreen {
public:
    // The popup over the host, with the minigame of the record in it (its intro shown); without
    // a record the popup opens empty.
    Minigame* Open(WidgetContainer* host, const MinigameSceneRecord* record) {
        auto* screen = new DynamicWidget(0, 0, nullptr, 1.0f);
        screen->Resize(0, 0, 1280, 720);
        screen->mZOrder = 1;
        mContainer = new PassiveWidget(0, 0, nullptr, false);
        screen->AddWidget(mContainer);
        host->AddWidget(screen);
        mScreen.Set(screen);
        Minigame* minigame = record != nullptr ? LoadMinigame(*record) : nullptr;
        if (minigame != nullptr) minigame->ShowIntroDialog();
        return minigame;
    }
    Widget* GetOpenScreen() override { return mScreen.Get(); }
    void CloseTo(const std::vector<EntityEffect>* effects) override {
        if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
        Remove();
    }
    Minigame* LoadMinigame(const MinigameSceneRecord& definition) override {
        if (mScreen.Get() == nullptr) return nullptr;
        Minigame* minigame = GetMinigameFactory()->CreateMinigame(definition);
        if (minigame == nullptr) return nullptr;
        mContainer->Resize(static_cast<float>((1280 - minigame->mWidth) / 2),
                           static_cast<float>((720 - minigame->mHeight) / 2), minigame->mWidth,
                           minigame->mHeight);
        mContainer->AddWidget(minigame);
        return minigame;
    }
    // The popup leaves (the player left it, or the host went).
    void Remove() {
        if (DynamicWidget* screen = mScreen.Get()) screen->Remove();
        mScreen.Reset();
    }
    WidgetContainer* Container() const { return mScreen.Get() != nullptr ? mContainer : nullptr; }

    WeakWidget<DynamicWidget> mScreen;
    PassiveWidget* mContainer = nullptr; // the open popup's child
};
