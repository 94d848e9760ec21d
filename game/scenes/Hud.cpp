/*
 * Builds the play controls and turns presses and calls from the screens into changes of them. Two
 * counters carry the state: open screens decide between Back and Map, and show requests together
 * with the enabled flag decide about the skip button, so pushes and pops, and shows and hides,
 * have to come in pairs. A press arrives in ButtonPress, is matched by widget id and ends in an
 * overlay, a menu, or a screen opened or closed. From construction until it leaves the tree the
 * object is registered both as the current Hud and as the game's HUD.
 */
#include "game/scenes/Hud.h"

#include "base/Utilities.h"
#include "engine/Board.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/OverlayAnimation.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "game/scenes/CharacterSelect.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/HudButton.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SkipButton.h"
#include "game/scenes/Vellumizer.h"
#include "game/shell/ConfirmSkipMenu.h"
#include "game/shell/GameTexts.h"
#include "game/shell/SceneDefinitions.h"

#include <algorithm>

namespace {

Hud* gCurrent = nullptr;

} // namespace

Hud::Hud() : PassiveWidget(0, 0, nullptr, false) {
    mZOrder = kZOrder;
    const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    Resize(0, 0, width, height);
    gCurrent = this;
    SetGameHud(this);
    const int x0 = GetConstantInt("hud-button-x");
    const int dx = GetConstantInt("hud-button-dx");
    // The second place is used twice: with x0 at 100 and dx at 80 the hint goes to 100, Map and
    // Back both to 180 and Menu to 260.
    mHint = new Vellumizer(x0);
    AddWidget(mHint);
    mMap = new HudButton(x0 + dx, "Map", "IconMap");
    AddWidget(mMap);
    mBack = new HudButton(x0 + dx, "Back", "IconBack");
    AddWidget(mBack);
    mMenu = new HudButton(x0 + 2 * dx, "Menu", "IconMenu");
    AddWidget(mMenu);
    mSkip = new SkipButton(GetConstantInt("skip-button-x"), GetConstantInt("skip-button-y"));
    AddWidget(mSkip);
    // Both counters begin at 0, meaning no skip request and no open screen, so Skip and Back start
    // hidden.
    mSkip->SetVisible(false);
    mBack->SetVisible(false);
    mPanel = new HudPanel();
    AddWidget(mPanel);
    mParty = new CharacterSelect();
    AddWidget(mParty);
    // Read once here; without a "map" scene the set stays empty and OnSceneEntered disables Map in
    // every scene.
    if (const SceneRecord* map = FindSceneDefinition("map"))
        for (const SceneEntity& entity : map->mEntities)
            mMapLocations.insert(entity.Name());
}

Hud::~Hud() {
    // A newer HUD may have registered already, so an entry is cleared only while it still names
    // this object.
    if (gCurrent == this) gCurrent = nullptr;
    if (GetGameHud() == this) SetGameHud(nullptr);
}

Hud* Hud::GetCurrent() {
    return gCurrent;
}

void Hud::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent == this) gCurrent = nullptr;
    if (GetGameHud() == this) SetGameHud(nullptr);
    PassiveWidget::RemovedFromManager(manager);
}

// Counters ------------------------------------------------------------------------------------

void Hud::OnSceneEntered(const std::string& scene) {
    mMap->SetDisabled(mMapLocations.count(scene) == 0);
}

void Hud::PushScreen() {
    // After two pushes the count is 2; the first pop leaves 1 and Back stays, the second reaches 0
    // and brings Map back. An unmatched pop would leave -1, and the next push would reach 0
    // without showing Back.
    if (++mScreenCount > 0) {
        mBack->FadeIn();
        mMap->FadeOut();
    }
}

void Hud::PopScreen() {
    if (--mScreenCount <= 0) {
        mBack->FadeOut();
        mMap->FadeIn();
    }
}

void Hud::EnableSkipButton(bool on) {
    mSkip->SetDisabled(!on);
    // Enabling alone does not show the button: a show request must be counted too. The timer
    // starts over in both cases and is then paused when the button is off.
    mSkip->SetVisible(on && mSkipShowCount >= 1);
    mSkip->RestartTimer();
    if (on)
        mSkip->ResumeTimer();
    else
        mSkip->PauseTimer();
}

void Hud::ShowSkipButton() {
    // A request made while the button is disabled is still counted, so a later
    // EnableSkipButton(true) shows it.
    if (++mSkipShowCount > 0 && !mSkip->mDisabled) mSkip->SetVisible(true);
}

void Hud::HideSkipButton() {
    if (--mSkipShowCount <= 0) mSkip->SetVisible(false);
}

void Hud::CenterPanelLayout() {
    // Moves the panel in x and the skip button in y; DefaultLayout undoes both and shows the party
    // again.
    mPanel->Move(static_cast<float>(GetConstantInt("hud-panel-center-x")), mPanel->mY);
    mSkip->Move(mSkip->mX, static_cast<float>(GetConstantInt("skip-button-bottom-y")));
    mParty->SetVisible(false);
}

void Hud::SetHintRechargeVisible(bool visible) {
    mHint->SetRechargeVisible(visible);
}

bool Hud::PushPanelWidget(Widget* widget, int priority) {
    mPanel->PushWidget(widget, priority);
    // Reports success in every case, so a caller's fallback for a refusal does not run with this
    // HUD.
    return true;
}

void Hud::DefaultLayout() {
    mPanel->Move(0.0f, mPanel->mY);
    mSkip->Move(mSkip->mX, static_cast<float>(GetConstantInt("skip-button-y")));
    mParty->SetVisible(true);
}

// GameHud ---------------------------------------------------------------------------------------

void Hud::HandleScriptEvent(const std::string& text) {
    if (text == "hide-hud")
        SetVisible(false);
    else if (text == "show-hud")
        SetVisible(true);
}

void Hud::PushInventory(int priority) {
    mPanel->PushInventory(priority);
}

void Hud::RemovePanelContent(int priority) {
    mPanel->RemoveContent(priority);
}

void Hud::SetHudVisible(bool visible) {
    SetVisible(visible);
}

bool Hud::IsHintRecharging() {
    return mHint->IsRecharging();
}

void Hud::StartHintRecharge() {
    mHint->StartRecharge();
}

void Hud::FinishHintRecharge() {
    mHint->FinishRecharge();
}

bool Hud::GetFreeRows(int* top, int* bottom) {
    const ButtonWidget* hint = mHint->GetInnerButton();
    // Rows count downward, so each step keeps the smaller value: a panel at 600, a build bar at
    // 520 and a portrait at 500 leave 500 as the bottom.
    int freeBottom = SceneItem::TruncateToInt(mPanel->GetAbsolutePosition().y);
    Inventory* inventory = Inventory::GetCurrent();
    // The build bar stands above the bar only with the inventory that carries it.
    if (inventory != nullptr && inventory->mParent == mPanel && inventory->mVisible) {
        const ConstructPanel* build = inventory->GetConstructPanel();
        if (build != nullptr && build->IsUp())
            freeBottom = std::min(freeBottom, SceneItem::TruncateToInt(inventory->GetAbsolutePosition().y) +
                                                  build->GetShownY());
    }
    // The party's portraits stand higher than the bar at its right end, while the panel shows.
    if (mParty != nullptr && mParty->mVisible && mParty->mFlagsRemoveMask == 0)
        for (const auto& [name, portrait] : mParty->GetPortraits())
            if (portrait->mVisible)
                freeBottom =
                    std::min(freeBottom, SceneItem::TruncateToInt(portrait->GetAbsolutePosition().y));
    // With the hint at 10 and its inner button 70 high the free rows begin at 80. Either pointer
    // may be null.
    if (top != nullptr) *top = SceneItem::TruncateToInt(mHint->GetAbsolutePosition().y) + hint->mHeight;
    if (bottom != nullptr) *bottom = freeBottom;
    return true;
}

Widget* Hud::GetPanelWidget() {
    return mPanel;
}

Widget* Hud::GetMapButton() {
    return mMap;
}

Widget* Hud::GetBackButton() {
    return mBack;
}

// Presses ---------------------------------------------------------------------------------------

void Hud::AddOverlay(const std::string& script, const std::string& text) {
    if (mParent == nullptr) return;
    auto* overlay = new OverlayAnimation(script);
    if (!text.empty()) overlay->SetVariable("text", text);
    mParent->AddWidget(overlay);
}

void Hud::PressHint() {
    GameScreens* screens = GetGameScreens();
    if (screens->GetHiddenObjectScreen() != nullptr) {
        AddOverlay(mHint->IsRecharging() ? "hog_hint_refilling_generic" : "hog_hint_refilled", "");
    } else if (GetGameMinigameScreen()->GetOpenScreen() != nullptr) {
        // Without a current minigame there is no name to form the key from.
        std::string key = GameTexts::kGenericMinigameHint.mKey;
        // The overlay is handed a key, not the text: a minigame named "pipes" gives "pipes_help"
        // if that has a text, otherwise the generic key stays.
        if (Minigame* minigame = GetCurrentMinigame()) {
            const std::string own = minigame->GetName() + "_help";
            if (!GetLocalizedString(own).empty()) key = own;
        }
        AddOverlay("minigame_hint", key);
    } else if (screens->IsMapOpen()) {
        AddOverlay("map_hint", "");
    } else {
        AddOverlay("scene_hint", "");
    }
}

void Hud::PressMenu() {
    // The screen saver plays without a board: there is no main menu to go back to.
    Board* board = gGameApp != nullptr ? gGameApp->mBoard : nullptr;
    if (board == nullptr || gGameApp->mScreenSaverMode) {
        DebugLogLine("Menu: no board to open the main menu on");
        return;
    }
    // The host closes with the menus open now; the main menu opens over them first.
    GameApp* app = gGameApp;
    // Queued before the main menu opens, so that the new menu is not closed along with the old
    // ones.
    app->QueueMenusForClosing();
    board->OpenMainMenu();
    app->CloseQueuedMenus();
}

void Hud::ButtonPress(int id) {
    GameScreens* screens = GetGameScreens();
    if (id == mMenu->mId) {
        PressMenu();
    } else if (id == mHint->mId) {
        PressHint();
    } else if (id == mBack->mId) {
        // One press closes one screen: with the map open as well, the hidden-object screen goes
        // first and the map waits for the next press.
        Widget* screen = screens->GetHiddenObjectScreen();
        if (screen == nullptr) screen = GetGameMinigameScreen()->GetOpenScreen();
        if (screen == nullptr) screen = screens->GetMapScreen();
        if (screen != nullptr) screens->CloseScreen(screen);
    } else if (id == mSkip->mId) {
        // Without the application the question could not be shown, and would only leak.
        if (GetCurrentMinigame() != nullptr && gGameApp != nullptr) (new ConfirmSkipMenu())->Show();
    } else if (id == mMap->mId) {
        if (!screens->IsMapOpen()) {
            PlaySoundByName("open_map");
            // The map belongs to this code until a parent takes it; without a parent it is
            // deleted, and deleting null does nothing.
            DynamicWidget* map = screens->CreateMap();
            if (map != nullptr && mParent != nullptr)
                mParent->AddWidget(map);
            else
                delete map;
        } else {
            screens->CloseScreen(screens->GetMapScreen());
        }
    }
}
