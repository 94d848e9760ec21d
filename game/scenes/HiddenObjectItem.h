#pragma once

// One object of a hidden-object picture (HiddenObjectScene): its image (or animation) where
// the definitions place it, turned by minus its "angle", mirrored when "flipped", drawn in its
// "blend" mode. A listed trigger object is hit inside its polygon, any other object by its
// image's alpha; a decoration (value 5) takes no clicks at all, and scenery (an object neither
// listed nor awarded) takes them without finding anything, so they count as misses.
//
// A find: a running hint sparkle is told first (its object "item" goes, its variable "done"
// becomes "1", its script goes on), the picture learns the click was no miss, the item stops
// taking clicks and comes to the front, and runs "item_selected" with "center-x" and
// "center-y" (its middle on the screen) on a layer of its own in the in-game host, above the
// HUD and below the overlays. That script's word "selected" records the find, its word "done"
// takes the item out of the picture. A script that ends without them, or a library without the
// script, records and ends the find all the same, so the screen can always complete.
//
// The hint ("hog_hint", its variables "target-x" and "target-y") points at the visible pixel of
// the object nearest the middle of what can be seen of it: the object's cel is sampled on a
// grid of every second pixel over its turned, scaled box (within its clip rectangle and the
// screen), a pixel counting when it is opaque beyond "opacity_threshold" and no other widget
// lies over it there. A fully covered object gets the middle of its scaled box.
//
// Main thread only.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"
#include "graphics/Rect.h"

#include <string>

struct HiddenObjectRecord;

class HiddenObjectItem : public AnimationWidget {
public:
    // The record belongs to the definitions, which outlive the item. The scene's width and
    // height bound the box of a trigger's polygon.
    HiddenObjectItem(const HiddenObjectRecord& record, int instanceIndex, int sceneWidth, int sceneHeight,
                     bool listed);

    // The hint sparkle, in place of one that runs; added to the item's parent.
    void ShowHint();
    // Where the hint points, in screen coordinates.
    WidgetPoint FindHintTarget();

    void MouseDownCount(int x, int y, int clickCount) override;
    bool IsPointVisible(float x, float y) override;
    // The found layer and the hint sparkle go with the item.
    void RemovedFromManager(WidgetManager* manager) override;
    int HandleScriptCommand(const ScriptCommand& command) override;
    void OnAnimationDone(int id) override;
    void OnScriptFinished() override;
    void OnEmptyScript() override;

    const std::string& GetName() const { return mName; }
    const std::string& GetKey() const { return mKey; }
    const HiddenObjectRecord& GetRecord() const { return *mRecord; }
    int GetValue() const { return mValue; }
    bool IsListed() const { return mListed; }
    bool IsAwarded() const { return mAwarded; }
    bool IsFound() const { return mFound; }
    AnimationWidget* GetHint() const { return mHint.Get(); }
    DynamicWidget* GetFoundLayer() const { return mFoundLayer.Get(); }
    const Rect& GetPolygonBox() const { return mPolygonBox; }

private:
    // The two words, each at most once; the second takes the item out of its picture.
    void Select();
    void Done();
    void RemoveHint();

    std::string mName;
    std::string mGroup;
    bool mPartOfGroup;
    std::string mKey;
    int mValue;
    bool mListed;
    bool mAwarded;
    bool mFound = false;
    bool mSelected = false;            // "selected" has been handled
    bool mDone = false;                // "done" has been handled
    const HiddenObjectRecord* mRecord; // not owned
    WeakWidget<AnimationWidget> mHint;
    WeakWidget<DynamicWidget> mFoundLayer;
    Rect mPolygonBox{0, 0, 0, 0};
};
