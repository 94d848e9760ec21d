/*
 * Shows which half of a bar the mouse is on and passes presses on. Mouse moves and presses both
 * ask IsFirstHalf, so the arrow shown matches the way the bar is sent. The parent KeySlider checks
 * the grid and does the sliding.
 */
#include "game/minigames/KeySliderPiece.h"

#include "engine/Assets.h"
#include "game/minigames/KeySlider.h"

KeySliderPiece::KeySliderPiece(int x, int y, const std::string& name, int type, int orientation, int index)
    : DynamicWidget(x, y, nullptr, 1.0f), mType(type), mOrientation(orientation), mIndex(index), mName(name) {
    mNormalImage = Assets::FindImage(name).value_or(nullptr);
    mFirstArrowImage = Assets::FindImage(name + "_arrow1").value_or(nullptr);
    mSecondArrowImage = Assets::FindImage(name + "_arrow2").value_or(nullptr);
    if (mNormalImage != nullptr) SetImage(mNormalImage);
    mMouseVisible = true;
}

bool KeySliderPiece::IsFirstHalf(int x, int y) const {
    // The middle pixel belongs to the second half: on a horizontal bar 80 wide, x = 39 is first
    // and x = 40 second.
    return IsVertical() ? y < mHeight / 2 : x < mWidth / 2;
}

void KeySliderPiece::ShowArrow(int arrow) {
    if (arrow == mArrow) return;
    mArrow = arrow;
    Image* image = arrow == kFirstHalf    ? mFirstArrowImage
                   : arrow == kSecondHalf ? mSecondArrowImage
                                          : mNormalImage;
    // A bar without that picture keeps the one it shows.
    if (image != nullptr) SetImage(image);
    MarkDirty();
}

void KeySliderPiece::MouseMove(int x, int y) {
    DynamicWidget::MouseMove(x, y);
    ShowHandCursor(true);
    ShowArrow(IsFirstHalf(x, y) ? kFirstHalf : kSecondHalf);
}

void KeySliderPiece::MouseLeave() {
    DynamicWidget::MouseLeave();
    ShowHandCursor(false);
    ShowArrow(kNoArrow);
}

void KeySliderPiece::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    auto* slider = dynamic_cast<KeySlider*>(mParent);
    // A refused slide leaves the arrow and the hand as they are; after an accepted one the bar may
    // move out from under the mouse.
    if (slider == nullptr || !slider->SlidePiece(mIndex, IsFirstHalf(x, y), IsVertical())) return;
    ShowHandCursor(false);
    ShowArrow(kNoArrow);
}

bool KeySliderPiece::IsPointVisible(float x, float y) {
    // The right and bottom edges are already outside.
    return x >= 0 && y >= 0 && x < static_cast<float>(mWidth) && y < static_cast<float>(mHeight);
}
