/*
 * Runs one hidden-object screen from opening to reward. The constructor finds the instance,
 * settles which objects are to be found and builds the picture, which calls back through the host
 * interface to make the find list, report a found item and ask whether the screen is done. A
 * finished list leads to Complete, from that host call or from Update, and the screen closes. The
 * list pointer is not owned here, so it is dropped at completion, at closing and when the widget
 * is removed.
 */
#include "game/scenes/HiddenObjectScreen.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/OverlayAnimation.h"
#include "engine/PassiveWidget.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/HiddenObjectItemList.h"
#include "game/scenes/HiddenObjectPicker.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectTypeList.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"

#include <map>
#include <set>

namespace {

// Cleared by comparing widget ids, so an older screen that goes late does not wipe the entry of a
// newer one.
WeakWidget<HiddenObjectScreen> gCurrent;

// Every listed object the picture has was found: the screen completed on an earlier visit.
bool WasCompleted(const HiddenObjectInstance& instance, const HogProgress& progress) {
    if (!progress.mStarted) return false;
    // A listed name that the picture lacks is skipped. With "lamp" and "key" listed and "lamp"
    // selected the answer is false until "key" is selected too; a started progress with an empty
    // list counts as completed.
    for (const std::string& name : progress.mListed)
        if (FindHiddenObject(*instance.mScene, name) != nullptr && progress.mSelected.count(name) == 0)
            return false;
    return true;
}

} // namespace

HiddenObjectScreen::HiddenObjectScreen(const std::string& instance, float x, float y) : mOpenX(x), mOpenY(y) {
    gCurrent.Set(this);
    SetHiddenObjectHost(this);
    mInstance = FindHiddenObjectScene(instance);
    // A definition without a picture is treated as none, so the code below can use mScene
    // unchecked once mInstance is set.
    if (mInstance != nullptr && mInstance->mScene == nullptr) mInstance = nullptr;
    auto* content = new PassiveWidget(0, 0, nullptr, false);
    content->Resize(0, 0, mWidth, mHeight);
    SetContent(content);
    if (mInstance == nullptr) {
        DebugLogLine(FormatString("hidden-object screen: no instance \"%s\"", instance.c_str()));
        return;
    }
    if (gCurrentUniverse != nullptr) {
        // Tested with count first, because the lookup by [] would enter an empty progress and a
        // first visit would look like a later one.
        if (gCurrentUniverse->mHogs.count(mInstance->mName) != 0)
            mCompletedBefore = WasCompleted(*mInstance, gCurrentUniverse->mHogs[mInstance->mName]);
        else
            PickHiddenObjects(*mInstance, *gCurrentUniverse);
    }
    auto* scene = new HiddenObjectScene(*mInstance, x, y);
    mScene.Set(scene);
    content->AddWidget(scene);
}

HiddenObjectScreen::~HiddenObjectScreen() {
    if (gCurrent.Is(mId)) gCurrent.Reset();
    if (GetHiddenObjectHost() == this) SetHiddenObjectHost(nullptr);
}

HiddenObjectScreen* HiddenObjectScreen::GetCurrent() {
    return gCurrent.Get();
}

void HiddenObjectScreen::AddedToManager(WidgetManager* manager) {
    FullScreen::AddedToManager(manager);
    if (mInstance == nullptr) Remove();
}

void HiddenObjectScreen::CreateFindList() {
    // Completion clears mFindList, so mComplete and mClosed are tested too; otherwise a late call
    // would make a second list.
    if (mInstance == nullptr || mFindList != nullptr || mComplete || mClosed) return;
    PassiveWidget* widget = nullptr;
    if (mInstance->mListBased) {
        auto* list = new HiddenObjectItemList(*mInstance);
        mFindList = list;
        widget = list;
        RemovalListener::Attach(list);
    } else {
        auto* list = new HiddenObjectTypeList(*mInstance);
        mFindList = list;
        widget = list;
        RemovalListener::Attach(list);
    }
    // Kept as an id so that OnWidgetRemoved can tell the list from other widgets by number alone.
    mFindListId = widget->mId;
    GameHud* hud = GetGameHud();
    // Without a HUD panel the list stays on the screen: the game can still be completed.
    if (!hud->PushPanelWidget(widget, 1)) mContent->AddWidget(widget);
    hud->CenterPanelLayout();
    hud->SetHintRechargeVisible(true);
}

void HiddenObjectScreen::NotifyItemFound(const std::string& key) {
    if (mFindList != nullptr) mFindList->ItemFound(key);
}

void HiddenObjectScreen::CheckComplete() {
    if (mFindList != nullptr && mFindList->ItemDone()) Complete();
}

void HiddenObjectScreen::Update() {
    FullScreen::Update();
    if (mFindList != nullptr && mFindList->IsComplete()) Complete();
}

void HiddenObjectScreen::Complete() {
    // Update and CheckComplete can both get here for one finished list; the flag lets the first
    // through.
    if (mComplete || mInstance == nullptr) return;
    mComplete = true;
    mFindList = nullptr;
    if (mCompletedBefore) {
        DebugLogLine(FormatString("hidden-object screen \"%s\" was completed before: it closes again",
                                  mInstance->mName.c_str()));
        CloseTo(nullptr);
        return;
    }
    PlaySoundByName("HO_screen_complete");
    CloseTo(&mInstance->mEffects);
}

void HiddenObjectScreen::OnClosed() {
    mFindList = nullptr;
    FullScreen::OnClosed();
    GetGameHud()->SetHintRechargeVisible(false);
}

void HiddenObjectScreen::OnWidgetRemoved(int widgetId) {
    if (mFindList != nullptr && widgetId == mFindListId) mFindList = nullptr;
    FullScreen::OnWidgetRemoved(widgetId);
}

void HiddenObjectScreen::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent.Is(mId)) gCurrent.Reset();
    if (GetHiddenObjectHost() == this) SetHiddenObjectHost(nullptr);
    // mComplete is still false when the player left before the end, so nothing is awarded then,
    // nor on a repeat visit.
    if (mComplete && !mCompletedBefore)
        if (HiddenObjectScene* scene = mScene.Get()) scene->AwardInventoryItems();
    FullScreen::RemovedFromManager(manager);
}

void HiddenObjectScreen::ShowItemListOverlay() {
    if (mInstance == nullptr || !mInstance->mListBased || mParent == nullptr) return;
    std::map<std::string, int> counts;
    std::set<std::string> groups;
    for (const HiddenObjectRecord& object : mInstance->mScene->mObjects) {
        if (!MayBeListed(HiddenObjectValue(object, *mInstance))) continue;
        const std::string& key = HiddenObjectKey(object);
        // Objects of one group share a key: three coins of a group give a count of 3 and a text
        // starting with "(3)", while an ungrouped lamp shows its text alone.
        ++counts[key];
        if (object.mPartOfGroup) groups.insert(key);
    }
    auto* overlay = new OverlayAnimation("hog_item_list");
    overlay->SetVariableInt("items", static_cast<int>(counts.size()));
    int index = 0;
    for (const auto& [key, count] : counts) {
        const std::string text = GetLocalizedString(key);
        overlay->SetVariable(FormatString("item%d", index++),
                             groups.count(key) != 0 ? FormatString("(%d) %s", count, text.c_str()) : text);
    }
    mParent->AddWidget(overlay);
}
