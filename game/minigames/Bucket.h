#pragma once

// One vessel of the bucket puzzle: its fill (a widget showing the fill image, its empty top
// clipped away, moved by the library script "bucket_energy_transfer"), the numbers (one frame
// per fill value), the glow (frame 0 normal, 1 at its goal, 2 selected) and the selection
// mark, all four its children at their pictures' places. The puzzle, its parent, owns it and is
// told when the fill's animation signals "energy-transfered". Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class AnimationWidget;
class Image;

class Bucket : public DynamicWidget {
public:
    struct Part {
        int x = 0;
        int y = 0;
        Image* image = nullptr; // the table's
    };
    // At (0, 0) of the puzzle, full (fill = initial) but showing nothing yet: ShowFill runs the
    // animation from the empty picture. capacity is at least 1.
    Bucket(const Part& fill, const Part& numbers, const Part& glow, const Part& select, int capacity,
           int goal, int initial, int unitHeight);

    // "energy-transfered" from the fill: the puzzle's selection clears, then the goal is checked.
    void OnAnimationSignal(int id, const std::string& message) override;

    // The fill animates from where it shows to the current fill.
    void ShowFill();
    // The numbers show the fill; the glow its goal; at its goal the puzzle may open.
    void CheckGoal();
    void SetSelected(bool selected);

    int GetCapacity() const { return mCapacity; }
    int GetGoal() const { return mGoal; }
    int GetInitial() const { return mInitial; }
    int GetFill() const { return mFill; }
    // Within [0, capacity].
    void SetFill(int fill);
    bool IsAtGoal() const { return mFill == mGoal; }

    AnimationWidget* GetFillWidget() const { return mFillWidget.Get(); }
    DynamicWidget* GetNumbersWidget() const { return mNumbersWidget.Get(); }
    DynamicWidget* GetGlowWidget() const { return mGlowWidget.Get(); }
    DynamicWidget* GetSelectWidget() const { return mSelectWidget.Get(); }

private:
    void FadeGlowTo(int frame);

    int mCapacity;
    int mGoal;
    int mInitial;
    int mFill;
    int mUnitHeight; // pixels per unit of fill
    int mFillHeight; // the fill image's height: all of it clipped is empty
    WeakWidget<AnimationWidget> mFillWidget;
    WeakWidget<DynamicWidget> mNumbersWidget;
    WeakWidget<DynamicWidget> mGlowWidget;
    WeakWidget<DynamicWidget> mSelectWidget;
};
