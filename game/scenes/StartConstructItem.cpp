/*
 * Plays an overlay script that can start a construction and then hold until the panel rests.
 * HandleScriptCommand sets the wait state, and Update polls the panel and resumes the script.
 */
#include "game/scenes/StartConstructItem.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/Inventory.h"

StartConstructItem::StartConstructItem(const std::string& item, float x, float y)
    : OverlayAnimation("start_construct_item"), mItem(item) {
    SetVariableFloat("start-x", x);
    SetVariableFloat("start-y", y);
    // Sampled once here; a minigame opened or closed later does not change it.
    SetVariableInt("in-minigame", GetCurrentMinigame() != nullptr ? 1 : 0);
    SetVariable("item", item);
}

ConstructPanel* StartConstructItem::CurrentPanel() {
    // Looked up on each call, since the inventory or its panel may go while the script waits.
    Inventory* inventory = Inventory::GetCurrent();
    return inventory != nullptr ? inventory->GetConstructPanel() : nullptr;
}

int StartConstructItem::HandleScriptCommand(const ScriptCommand& command) {
    const std::string& word = command.mWord;
    if (word == "start-construct") {
        ConstructPanel* panel = CurrentPanel();
        if (panel == nullptr) {
            DebugLogLine(FormatString("no construction panel: \"%s\" is not built", mItem.c_str()));
            return 2;
        }
        // A refused recipe lets the script go on, as a missing panel does.
        if (!panel->SetRecipe(mItem, false)) return 2;
        mWaitState = kWaitPanel;
        return 1;
    }
    if (GetGameHud()->HandleInventoryWord(word)) return 2;
    return 0;
}

void StartConstructItem::Update() {
    OverlayAnimation::Update();
    if (mManager == nullptr || mWaitState != kWaitPanel) return;
    ConstructPanel* panel = CurrentPanel();
    // A panel that has gone counts as resting, or the script would wait for ever.
    if (panel == nullptr || !panel->IsMoving()) Run(true);
}
