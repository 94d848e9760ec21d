#pragma once

// The full screen of one hidden-object screen (a scene-instance of "hiddenobject.xml"). On the
// first visit it picks what the player has to find (PickHiddenObjects) into the universe's
// progress for the instance; it hosts the picture (HiddenObjectScene) in a content widget over
// the whole screen, and is the picture's HiddenObjectHost while it is the current screen: the
// find list (HiddenObjectItemList for a list-based instance, else HiddenObjectTypeList) goes
// into the HUD panel at priority 1 once the picture is started, with the panel centred and the
// hint button's recharge shown.
//
// Completion (the list has nothing left, at an update or after a found item has gone; or the
// debug code), once: "HO_screen_complete" plays and the screen closes with "screen_complete";
// the instance's effects go to the universe when that close has played, and the value-3
// objects fly into the inventory after the screen has left the tree. Leaving by Back closes
// without effects; the progress stays, and the next visit draws nothing.
//
// A screen reopened on an instance whose every listed object was found before (it completed
// then) closes again at once without its effects or awards, which were given the first time.
// A name without a definition gives a screen that removes itself as it joins (no picker, no
// effects).
//
// What the HUD reaches: Back closes the screen (GameScreens::CloseScreen, Close here); an
// inventory item dropped on the picture goes to HiddenObjectScene::TryActivationItem; the hint
// itself is a press on a find-list row (the list asks the picture, HiddenObjectScene::HintItem).
//
// Main thread only.

#include "game/scenes/FullScreen.h"
#include "game/scenes/HiddenObjectHost.h"
#include "game/scenes/HiddenObjectScene.h"

#include <string>

class HiddenObjectList;
class PassiveWidget;
struct HiddenObjectInstance;

class HiddenObjectScreen : public FullScreen, public HiddenObjectHost {
public:
    HiddenObjectScreen(const std::string& instance, float x, float y);
    ~HiddenObjectScreen() override;

    // The hidden-object screen made last, until it leaves the tree; null for none.
    static HiddenObjectScreen* GetCurrent();

    // HiddenObjectHost, for the picture.
    void CreateFindList() override;
    void NotifyItemFound(const std::string& key) override;
    void CheckComplete() override;

    // Completes the screen; once.
    void Complete();
    // The debug overlay "hog_item_list" of the keys the list may hold (list-based only).
    void ShowItemListOverlay();

    void Update() override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void OnClosed() override;
    // The find list has left the HUD panel (other content took its place): it is forgotten.
    void OnWidgetRemoved(int widgetId) override;

    const HiddenObjectInstance* GetInstance() const { return mInstance; }
    HiddenObjectScene* GetScene() const { return mScene.Get(); }
    // Null before the picture is started and once the screen completes or closes.
    HiddenObjectList* GetFindList() const { return mFindList; }
    bool IsComplete() const { return mComplete; }
    bool WasCompletedBefore() const { return mCompletedBefore; }

private:
    const HiddenObjectInstance* mInstance = nullptr; // the definitions'; null for none
    WeakWidget<HiddenObjectScene> mScene;            // in the content widget
    // The list widget: the HUD panel's once it took it, else in the content widget. Dropped
    // when the screen completes or closes, before the panel lets it go, and when it leaves its
    // parent (watched through its RemovalWidget part; a PassiveWidget is no WeakWidget's).
    HiddenObjectList* mFindList = nullptr;
    int mFindListId = 0;
    float mOpenX;
    float mOpenY;
    bool mComplete = false;
    bool mCompletedBefore = false;
};
