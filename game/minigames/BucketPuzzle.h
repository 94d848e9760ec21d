#pragma once

// The bucket puzzle (type key "bucket-puzzle"): energy poured between vessels. Each bucket has
// a capacity, an initial fill and a goal; the player clicks a source, then a target, and as
// much as fits moves across, both fills animating ("bucket_energy_transfer", which signals
// "energy-transfered" when done). Clicking the selected bucket again cancels; clicks while a
// pour runs are ignored. With every bucket at its goal the doors open, the buckets go inert,
// and the minigame completes once the entity named by "done" is "done", which the game data
// sets (usually through the opened door's own interaction). "Reset" pours the initial fills
// back. A skip completes at once without opening the doors.
//
// Script: the first command's "reset" (the object the reset button replaces), "done" and
// "button-glow" (the image of a pressed or selected bucket button); then "bucket" (the objects
// "button", "fill", "numbers", "glow", "select", which it replaces, and "capacity", "initial",
// "goal"), "door" ("name", "animation") and "image" ("name": a copy of that object's picture
// over the buckets). The saved board is one fill per bucket, in bucket order. Main thread only.

#include "game/minigames/Bucket.h"
#include "game/minigames/Minigame.h"
#include "game/scenes/WeakWidget.h"

#include <map>
#include <string>
#include <vector>

class BucketButton;
class ButtonWidget;
class Image;

class BucketPuzzle : public Minigame {
public:
    struct Door {
        std::string animation;
        WeakWidget<AnimationWidget> picture; // the door object's picture; it may change with its state
    };

    explicit BucketPuzzle(const MinigameSceneRecord& definition);

    // Then, with "done" done, solved.
    void RefreshState() override;
    void Setup() override;
    void SaveProgress() override;
    using Minigame::ButtonPress;
    void ButtonPress(int id) override;
    // A bucket button or the reset button has gone.
    void OnWidgetRemoved(int id) override;

    // The bucket and its button (by the button's id): selected first, or the target of a pour.
    void Select(int buttonId);
    // As much as fits from the first selection into the second.
    void Transfer();
    void ClearSelection();
    // Every bucket back to its initial fill.
    void Reset();
    // The doors play, the buckets go inert, the reset button is disabled.
    void Open();
    bool AllAtGoal() const;

    // In bucket order (the buttons' creation order).
    std::vector<Bucket*> GetBuckets() const;
    BucketButton* GetButton(size_t index) const;
    ButtonWidget* GetResetButton() const { return mResetButton; }
    Bucket* GetFirstSelected() const { return mFirstSelected.Get(); }
    Bucket* GetSecondSelected() const { return mSecondSelected.Get(); }
    const std::vector<Door>& GetDoors() const { return mDoors; }
    int GetOpenCount() const { return mOpenCount; }

private:
    bool IsDone();
    void AddBucket();
    void AddImage();
    void AddDoor();

    std::vector<Door> mDoors;
    // By the id of the bucket's button; ascending ids are the creation order.
    std::map<int, WeakWidget<Bucket>> mBuckets;
    std::map<int, BucketButton*> mButtons; // children; forgotten when they go (OnWidgetRemoved)
    WeakWidget<Bucket> mFirstSelected;
    WeakWidget<Bucket> mSecondSelected;
    Image* mButtonImage = nullptr;        // the table's
    Image* mButtonGlowImage = nullptr;    // the table's
    ButtonWidget* mResetButton = nullptr; // a child; forgotten when it goes
    std::string mDone;
    int mOpenCount = 0;
};
