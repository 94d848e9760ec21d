#pragma once

// One bar of the key slider: two cells long, lying along its own axis (vertical: the second cell
// below the first; else to its right). Over either half it shows that half's arrow (its image
// named with "_arrow1" for the first half, "_arrow2" for the second); a press slides it towards
// that half through its key slider, the widget's parent. It is hit anywhere in its rectangle.
// Main thread only.

#include "engine/DynamicWidget.h"

#include <string>

class KeySliderPiece : public DynamicWidget {
public:
    enum Arrow : int { kNoArrow = 0, kSecondHalf = 1, kFirstHalf = 2 };

    // The three images by the name; the type 0 is the key bar.
    KeySliderPiece(int x, int y, const std::string& name, int type, int orientation, int index);

    void MouseMove(int x, int y) override;
    void MouseLeave() override;
    void MouseDownCount(int x, int y, int clickCount) override;
    bool IsPointVisible(float x, float y) override;

    bool IsVertical() const { return mOrientation != 0; }
    // Whether a local point lies on the first half, along the bar's axis.
    bool IsFirstHalf(int x, int y) const;

    int mType;
    int mOrientation;
    int mIndex; // the key slider's record of it
    std::string mName;
    Image* mNormalImage = nullptr; // the three are the asset table's
    Image* mFirstArrowImage = nullptr;
    Image* mSecondArrowImage = nullptr;
    int mArrow = kNoArrow;

private:
    void ShowArrow(int arrow);
};
