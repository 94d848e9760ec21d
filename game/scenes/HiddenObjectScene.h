#pragma once

// The picture of a hidden-object screen: the picture's background with one HiddenObjectItem
// per placed object (every object but the absent ones, value 4, and those found before), the
// instance's "animation" script running on it, and the bookkeeping of finds in the universe's
// progress for the instance.
//
// How the hidden-object screen hosts it (the screen installs itself as the HiddenObjectHost
// while it is current, see HiddenObjectHost.h):
// - The screen runs PickHiddenObjects on a first visit (HiddenObjectPicker.h), then builds the
//   picture with the instance and the point the screen was opened from, and adds it to its
//   content widget. The picture plays the picture's music through the in-game host.
// - When the picture joins the tree it asks the screen for its find list at once when it is
//   started (no activation item, or started on an earlier visit); otherwise it takes no clicks,
//   has the HUD panel show the inventory (priority 1) and shows "hog_need_activation_item" (the
//   variable "text" the instance's "activation-text") until the activation item is dropped on
//   it (TryActivationItem), which starts it and asks for the list.
// - Every find is recorded and passed to the screen (NotifyItemFound); each found item leaving
//   the picture asks the screen whether the list is done (CheckComplete).
// - After completion, on its removal, the screen calls AwardInventoryItems.
// - The find list's row press calls HintItem; the inventory calls TryActivationItem.
//
// Missed clicks: a press on the picture that finds nothing is a miss. Three misses within
// 1000 ms (by the miss clock: the system's millisecond clock unless a test installs one) lock
// the mouse: "disable_mouse" is drawn at the pointer in place of the cursor until its script
// ends, with the overlay "disabled_mouse_message" ("disabled_mouse_message_done" when the lock
// ends); misses are not counted meanwhile. A press on a widget that is not part of the
// picture's screen (the HUD, an overlay) is no miss: it was not aimed at the picture.
//
// Script words of the instance's script: "rain-close", "rain-medium", "rain-far" ("y",
// "depth") add a rain layer; "skip-if-beat-game" ends the script when the player has beaten
// the game.
//
// Main thread only.

#include "engine/AnimationWidget.h"
#include "framework/ClickListener.h"
#include "framework/RemovalListener.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/Universe.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class HiddenObjectItem;
class OverlayAnimation;
struct HiddenObjectInstance;

class HiddenObjectScene : public AnimationWidget, public ClickListener, public RemovalListener {
public:
    // Milliseconds, wrapping at 32 bits.
    using MissClock = std::uint32_t (*)();
    static constexpr std::uint32_t kMissWindow = 1000;
    static constexpr int kMisses = 3;

    // The instance belongs to the definitions, which outlive the picture; (x, y) is where the
    // screen was opened, where the awarded items start from.
    HiddenObjectScene(const HiddenObjectInstance& instance, float x, float y);
    ~HiddenObjectScene() override;

    // The picture while it is the newest one built and not yet removed; else null.
    static HiddenObjectScene* GetCurrent();
    // Null puts the system's clock back.
    static void SetMissClock(MissClock clock);

    // A dropped inventory item: true when it was the activation item of a picture not started
    // yet, which it starts (the caller uses the item up).
    bool TryActivationItem(const std::string& item, int x, int y);
    // A hint for the first listed item of the key that is not found and has no hint yet;
    // nothing while the hint button recharges. A hint counts in the universe and starts the
    // button's recharge unless the player has instant hints.
    void HintItem(const std::string& key);
    // The items' words: the find recorded, and the found item gone.
    void SetItemFound(int itemId, const std::string& key);
    void RemoveFoundItem(int itemId);
    // A click on an item that finds it is no miss.
    void SetItemHit() { mItemHit = true; }
    // The value-3 objects' keys, in file order, into the inventory from the opening point.
    void AwardInventoryItems();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void RemoveWidget(Widget* widget) override;
    int HandleScriptCommand(const ScriptCommand& command) override;
    void OnAnimationDone(int id) override;
    void OnWidgetRemoved(int id) override;
    void BeforeMouseDown(int clickCount) override;
    void AfterMouseDown(int clickCount) override;

    const HiddenObjectInstance& GetInstance() const { return *mInstance; }
    // The instance's progress in the current universe (entered when absent), else the
    // picture's own.
    HogProgress& Progress();
    bool IsStarted();
    const std::vector<HiddenObjectItem*>& GetItems() const { return mItems; }
    AnimationWidget* GetLockWidget() const { return mLockWidget.Get(); }
    AnimationWidget* GetLockMessage() const { return mLockMessage.Get(); }
    AnimationWidget* GetActivationMessage() const { return mActivationMessage.Get(); }

private:
    void Start();
    void StartMouseLock();
    void EndMouseLock();
    // Whether the widget is the picture, lies in it, or holds it.
    bool IsPartOfPicture(const Widget* widget) const;

    const HiddenObjectInstance* mInstance; // not owned
    std::string mName;
    std::vector<HiddenObjectItem*> mItems; // owned as children
    bool mItemHit = false;
    bool mPressOnPicture = true; // the press went to the picture's screen, or to nothing
    float mOpenX;
    float mOpenY;
    float mOriginX = 0.0f; // the picture's place on the screen, taken when it is added
    float mOriginY = 0.0f;
    std::deque<std::uint32_t> mMissTimes; // the newest last
    WeakWidget<AnimationWidget> mLockWidget;
    WeakWidget<AnimationWidget> mLockMessage;
    WeakWidget<AnimationWidget> mActivationMessage;
    HogProgress mOwnProgress; // used without a current universe
};
