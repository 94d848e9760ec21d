/*
 * Runs the picture of a hidden-object screen: it places the objects, waits for an activation item
 * if one is needed, records finds, gives hints and punishes hasty clicking. Items report a find
 * through SetItemFound and their departure through RemoveFoundItem, and both pass the news on to
 * the host. State that must outlast the picture lives in the progress returned by Progress().
 * Mouse presses are judged in two halves, BeforeMouseDown noting the target and AfterMouseDown
 * counting a miss. Widgets whose scripts may end on their own are held through WeakWidget members
 * and let go in the callbacks.
 */
#include "game/scenes/HiddenObjectScene.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/OverlayAnimation.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/HiddenObjectHost.h"
#include "game/scenes/HiddenObjectItem.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/RainFactory.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/PlayerState.h"
#include "platform/win32/WinBase.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

constexpr int kActivationMessageZOrder = 0x20000000;

HiddenObjectScene* gCurrent = nullptr;
HiddenObjectScene::MissClock gMissClock = nullptr;

std::uint32_t MissTime() {
    return gMissClock != nullptr ? gMissClock() : static_cast<std::uint32_t>(timeGetTime());
}

} // namespace

HiddenObjectScene::HiddenObjectScene(const HiddenObjectInstance& instance, float x, float y)
    : AnimationWidget("", 0, 0, 0), mInstance(&instance), mName(instance.mName), mOpenX(x), mOpenY(y) {
    gCurrent = this;
    const HiddenObjectSceneRecord* picture = instance.mScene;
    if (picture != nullptr) SetImage(GetImageByName(picture->mBackground));
    if (!instance.mAnimation.empty()) RunScriptNamed(instance.mAnimation);
    // Enters the progress when it is absent, so PickHiddenObjects has to run before the picture is
    // built: it declines once an entry exists, and nothing would be listed.
    HogProgress& progress = Progress();
    if (picture != nullptr && !picture->mMusic.empty()) GetInGameHost()->PlayMusic(picture->mMusic);

    if (picture != nullptr) {
        const std::set<std::string> listed(progress.mListed.begin(), progress.mListed.end());
        // Goes through the definitions backwards, so the object defined first is added last and
        // stands at the end of mItems. HintItem searches from the front and therefore prefers the
        // object of a key that is defined last.
        for (auto object = picture->mObjects.rbegin(); object != picture->mObjects.rend(); ++object) {
            if (progress.mSelected.count(object->mName) != 0) continue;
            if (HiddenObjectValue(*object, instance) == kHogAbsent) continue;
            auto* item = new HiddenObjectItem(*object, instance.mIndex, mWidth, mHeight,
                                              listed.count(object->mName) != 0);
            AddWidget(item);
            mItems.push_back(item);
        }
    }
    // Set here so that AddedToManager already finds the picture started and asks for the find list
    // at once.
    if (instance.mActivationItem.empty()) progress.mStarted = true;
}

HiddenObjectScene::~HiddenObjectScene() {
    if (gCurrent == this) gCurrent = nullptr;
}

HiddenObjectScene* HiddenObjectScene::GetCurrent() {
    return gCurrent;
}

void HiddenObjectScene::SetMissClock(MissClock clock) {
    gMissClock = clock;
}

HogProgress& HiddenObjectScene::Progress() {
    // Returns a reference, so callers write straight into the stored progress. Without a universe
    // the finds last only as long as this picture.
    return gCurrentUniverse != nullptr ? gCurrentUniverse->HogProgress(mName) : mOwnProgress;
}

bool HiddenObjectScene::IsStarted() {
    return Progress().mStarted;
}

// Tree ----------------------------------------------------------------------------------------

void HiddenObjectScene::AddedToManager(WidgetManager* manager) {
    AnimationWidget::AddedToManager(manager);
    if (manager != nullptr) manager->AddMouseListener(this);
    // AfterMouseDown subtracts this origin from the pointer's position. It is taken once, so a
    // picture moved after joining the tree would have its misses tested against the old place.
    const WidgetPoint origin = GetAbsolutePosition();
    mOriginX = origin.x;
    mOriginY = origin.y;
    if (IsStarted()) {
        GetHiddenObjectHost()->CreateFindList();
        return;
    }
    // Keeps clicks away from the objects until Start() clears the mask.
    mFlagsRemoveMask |= kWidgetFlagMouse;
    GetGameHud()->PushInventory(1);
    WidgetContainer* top = SceneItem::TopContainer(this);
    if (mInstance->mActivationText.empty() || top == nullptr || mActivationMessage.Get() != nullptr) return;
    auto* message = new AnimationWidget("hog_need_activation_item", 0, 0, 0);
    message->mRemoveWhenFinished = true;
    message->SetVariable("text", mInstance->mActivationText);
    message->mZOrder = kActivationMessageZOrder;
    mActivationMessage.Set(message);
    // The message hangs on the top container, not on the picture, and may go first. Listening for
    // its removal lets OnWidgetRemoved drop the pointer.
    RemovalListener::Attach(message);
    top->AddWidget(message);
}

void HiddenObjectScene::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent == this) gCurrent = nullptr;
    // The application draws the lock widget as the cursor through a pointer of its own.
    EndMouseLock();
    if (AnimationWidget* message = mActivationMessage.Get()) {
        // The pointer is dropped and the listener detached before the removal, so that the message
        // does not call back into a picture that is itself leaving.
        mActivationMessage.Reset();
        message->DetachRemovalListener();
        if (message->mParent != nullptr) message->Remove();
    }
    if (Scene* scene = Scene::GetCurrentScene()) scene->ResumeMusic();
    if (manager != nullptr) manager->RemoveMouseListener(this);
    AnimationWidget::RemovedFromManager(manager);
}

void HiddenObjectScene::RemoveWidget(Widget* widget) {
    AnimationWidget::RemoveWidget(widget);
    // The item list holds plain pointers, so a child that leaves by whatever route must be dropped
    // here too. The search only compares addresses and does not read the widget.
    const auto item = std::find(mItems.begin(), mItems.end(), widget);
    if (item != mItems.end()) mItems.erase(item);
}

void HiddenObjectScene::OnWidgetRemoved(int id) {
    if (mActivationMessage.Is(id)) mActivationMessage.Reset();
}

void HiddenObjectScene::OnAnimationDone(int id) {
    if (mLockWidget.Is(id)) {
        EndMouseLock();
    } else if (mLockMessage.Is(id)) {
        mLockMessage.Reset();
    }
    AnimationWidget::OnAnimationDone(id);
}

// Activation ----------------------------------------------------------------------------------

bool HiddenObjectScene::TryActivationItem(const std::string& item, int, int) {
    // Once started, a second drop of the same item would make a second find list.
    if (item.empty() || item != mInstance->mActivationItem || IsStarted()) return false;
    // Start() marks the progress first, so a repeated drop is turned away by the IsStarted() test
    // above.
    Start();
    return true;
}

void HiddenObjectScene::Start() {
    Progress().mStarted = true;
    mFlagsRemoveMask = 0;
    if (AnimationWidget* message = mActivationMessage.Get())
        message->RunScriptNamed("hog_got_activation_item");
    GetHiddenObjectHost()->CreateFindList();
}

// Finds and hints -----------------------------------------------------------------------------

void HiddenObjectScene::SetItemFound(int itemId, const std::string& key) {
    const auto item = std::find_if(mItems.begin(), mItems.end(),
                                   [itemId](const HiddenObjectItem* i) { return i->mId == itemId; });
    if (item == mItems.end()) return;
    // Stores the object's name, not its key: the objects of a group share a key, and the
    // constructor leaves out found objects by name.
    Progress().mSelected.insert((*item)->GetName());
    GetHiddenObjectHost()->NotifyItemFound(key);
}

void HiddenObjectScene::RemoveFoundItem(int itemId) {
    const auto item = std::find_if(mItems.begin(), mItems.end(),
                                   [itemId](const HiddenObjectItem* i) { return i->mId == itemId; });
    // Drops the item from the list only; the widget itself is not removed here. The host is asked
    // about completion even when the id is not in the list.
    if (item != mItems.end()) mItems.erase(item);
    GetHiddenObjectHost()->CheckComplete();
}

void HiddenObjectScene::HintItem(const std::string& key) {
    GameHud* hud = GetGameHud();
    if (hud->IsHintRecharging()) return;
    // An object whose sparkle still runs is passed over, so a second request for a group can point
    // at another of its objects. If none qualifies, no hint is counted and no recharge starts.
    const auto item = std::find_if(mItems.begin(), mItems.end(), [&key](const HiddenObjectItem* i) {
        return i->GetKey() == key && i->IsListed() && !i->IsFound() && i->GetHint() == nullptr;
    });
    if (item == mItems.end()) return;
    (*item)->ShowHint();
    if (gCurrentUniverse != nullptr) ++gCurrentUniverse->mHintsUsed;
    if (!(gCurrentPlayerState != nullptr && gCurrentPlayerState->mInstantHints)) hud->StartHintRecharge();
}

void HiddenObjectScene::AwardInventoryItems() {
    if (mInstance->mScene == nullptr) return;
    std::vector<std::string> keys;
    for (const HiddenObjectRecord& object : mInstance->mScene->mObjects)
        if (HiddenObjectValue(object, *mInstance) == kHogAwarded) keys.push_back(HiddenObjectKey(object));
    // A key is handed over once per awarded object, so two objects sharing a key give it twice.
    // The inventory is not called when there is nothing to give.
    if (!keys.empty()) GetGameInventory()->GiveItems(keys, mOpenX, mOpenY, true);
}

// Script words --------------------------------------------------------------------------------

int HiddenObjectScene::HandleScriptCommand(const ScriptCommand& command) {
    const std::string& word = command.mWord;
    const int kind = word == "rain-close" ? 0 : word == "rain-medium" ? 1 : word == "rain-far" ? 2 : -1;
    if (kind >= 0) {
        const float y = static_cast<float>(std::atoi(GetAttribute("y").c_str()));
        if (Widget* rain = GetRainFactory()->CreateRain(kind, y)) {
            // The depth is set before the layer joins the picture. Text that is not a number reads
            // as 0 through atoi, for "depth" as for "y".
            rain->mZOrder = std::atoi(GetAttribute("depth").c_str());
            AddWidget(rain);
        }
        return 2;
    }
    if (word == "skip-if-beat-game") {
        if (gCurrentPlayerState != nullptr && gCurrentPlayerState->mBeat) {
            Finish();
            return 1;
        }
        return 0;
    }
    return AnimationWidget::HandleScriptCommand(command);
}

// Missed clicks -------------------------------------------------------------------------------

bool HiddenObjectScene::IsPartOfPicture(const Widget* widget) const {
    // Looks up from the widget for the picture, then up from the picture for the widget. A HUD
    // panel that merely shares an ancestor with the picture is in neither chain and gives false.
    for (const WidgetContainer* c = widget; c != nullptr; c = c->mParent)
        if (c == this) return true;
    for (const WidgetContainer* c = mParent; c != nullptr; c = c->mParent)
        if (c == widget) return true;
    return false;
}

void HiddenObjectScene::BeforeMouseDown(int) {
    // Cleared before the press is routed; an item hit by it calls SetItemHit, which AfterMouseDown
    // then reads.
    mItemHit = false;
    mPressOnPicture = true;
    if (mManager == nullptr) return;
    // Where the press goes, taken before it is routed: what it does may change the tree.
    const Widget* target =
        mManager->mCaptureWidget != nullptr
            ? mManager->mCaptureWidget
            : mManager->GetWidgetAt(static_cast<float>(mManager->mLastMouseX),
                                    static_cast<float>(mManager->mLastMouseY), nullptr, nullptr);
    mPressOnPicture = target == nullptr || IsPartOfPicture(target);
}

void HiddenObjectScene::AfterMouseDown(int) {
    if (mItemHit || mLockWidget.Get() != nullptr || mManager == nullptr) return;
    const int x = SceneItem::TruncateToInt(static_cast<float>(mManager->mLastMouseX) - mOriginX);
    const int y = SceneItem::TruncateToInt(static_cast<float>(mManager->mLastMouseY) - mOriginY);
    if (!Contains(x, y)) return;
    if (!mPressOnPicture) return;
    mMissTimes.push_back(MissTime());
    if (mMissTimes.size() > static_cast<size_t>(kMisses)) mMissTimes.pop_front();
    // Only the newest three times are kept, so the window slides with each miss. Misses at 5000,
    // 5400 and 5999 lock the mouse; a last one at 6000 does not. The unsigned difference holds
    // across the clock's wrap: from 4294967000 to 200 is 496.
    if (mMissTimes.size() == static_cast<size_t>(kMisses) &&
        mMissTimes.back() - mMissTimes.front() < kMissWindow)
        StartMouseLock();
}

void HiddenObjectScene::StartMouseLock() {
    WidgetContainer* top = SceneItem::TopContainer(this);
    // A lock whose script never ends would keep the pointer hidden for good.
    if (!SceneItem::IsRunnableScript("disable_mouse")) {
        DebugLogLine("the script library has no \"disable_mouse\": the mouse is not locked");
        return;
    }
    auto* lock = new AnimationWidget("disable_mouse", 0, 0, 0);
    lock->mRemoveWhenFinished = true;
    // Remembered before it is added, because its script may end during AddWidget and
    // OnAnimationDone recognizes the lock by this member.
    mLockWidget.Set(lock);
    AddWidget(lock);
    // It may have ended at once.
    if (mLockWidget.Get() == lock && lock->mParent != nullptr && gKivoApp != nullptr)
        gKivoApp->SetCursorWidget(lock);
    if (top == nullptr) return;
    auto* message = new OverlayAnimation("disabled_mouse_message");
    // Lets OnAnimationDone hear of the message's end and forget it, since the message is not a
    // child of the picture.
    AnimationListener::Attach(message);
    mLockMessage.Set(message);
    top->AddWidget(message);
}

void HiddenObjectScene::EndMouseLock() {
    // The widget itself is leaving: its script ended, or it goes with the picture.
    if (mLockWidget.Get() == nullptr) return;
    // Reset first, so a further call, such as the one from RemovedFromManager after the script has
    // ended, returns at the test above. The message stays remembered until its closing script is
    // done.
    mLockWidget.Reset();
    if (gKivoApp != nullptr) gKivoApp->SetCursorWidget(nullptr);
    if (AnimationWidget* message = mLockMessage.Get()) message->RunScriptNamed("disabled_mouse_message_done");
}
