/*
 * Turns presses and drags on a track into a value from 0 to 1. The thumb's place is not stored but
 * worked out from mValue, so drawing, cursor and grab test agree. A press on the thumb records the
 * grab offset, drags turn the mouse position less that offset into a value, and the release ends
 * the drag and reports to the listener.
 */
#include "framework/Slider.h"

#include "framework/KivoAppBase.h"
#include "framework/SliderListener.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {

constexpr int kCursorArrow = 0;
constexpr int kCursorDrag = 2;

} // namespace

Slider::Slider(Image* track, Image* thumb, SliderListener* listener)
    : mListener(listener), mTrackImage(track), mThumbImage(thumb) {}

int Slider::Length() const {
    return mHorizontal ? mWidth : mHeight;
}

int Slider::ThumbLength() const {
    if (mThumbImage == nullptr) return 0;
    return mHorizontal ? mThumbImage->GetWidth() : mThumbImage->GetHeight();
}

int Slider::ThumbPosition() const {
    // The thumb travels only the track it does not fill: with length 200, thumb 20 and value 0.25
    // this gives 45, and value 1 gives 180.
    return static_cast<int>(mValue * (Length() - ThumbLength()));
}

void Slider::SetAppCursor(int number) {
    if (mManager != nullptr && mManager->mApp != nullptr) mManager->mApp->SetCursor(number);
}

void Slider::SetValue(double value) {
    // Written so that NaN ends at 0 rather than inside the thumb position's integer cast.
    mValue = value > 1 ? 1 : value >= 0 ? value : 0;
    MarkDirty();
}

IntPoint Slider::ThumbCorner() const {
    if (mThumbImage == nullptr) return IntPoint{0, 0};
    if (mHorizontal) return IntPoint{ThumbPosition(), (mHeight - mThumbImage->GetHeight()) / 2};
    return IntPoint{(mWidth - mThumbImage->GetWidth()) / 2, ThumbPosition()};
}

void Slider::Draw(Graphics* g) {
    if (mTrackImage != nullptr)
        g->DrawImage(mTrackImage, (mWidth - mTrackImage->GetWidth()) / 2,
                     (mHeight - mTrackImage->GetHeight()) / 2);
    if (mThumbImage == nullptr) return;
    const IntPoint corner = ThumbCorner();
    g->DrawImage(mThumbImage, corner.x, corner.y);
}

void Slider::MouseMove(int x, int y) {
    const int along = mHorizontal ? x : y;
    const int p = ThumbPosition();
    SetAppCursor(along >= p && along < p + ThumbLength() ? kCursorDrag : kCursorArrow);
}

void Slider::MouseDownCount(int x, int y, int) {
    const int along = mHorizontal ? x : y;
    const int p = ThumbPosition();
    if (along >= p && along < p + ThumbLength()) {
        SetAppCursor(kCursorDrag);
        const IntPoint corner = ThumbCorner();
        // Keeps the thumb from jumping under the mouse: grabbed at 50 with the thumb at 45 the
        // offset is 5, and a drag to 95 puts the thumb at 90.
        mGrabOffsetX = x - corner.x;
        mGrabOffsetY = y - corner.y;
        mDragging = true;
        mChangedWhileDragging = false;
        return;
    }
    mChangedWhileDragging = false;
    // An empty slider has no place to jump to.
    if (!mJumpOnClick || Length() <= 0) return;
    // Divides by the whole length, not by the travel as MouseDrag does: a press at 50 of 200 gives
    // 0.25.
    SetValue(static_cast<double>(along) / Length());
    if (mListener != nullptr) {
        mListener->SliderValueChanged(mId, mValue);
        mListener->SliderReleased(mId, mValue);
    }
}

void Slider::MouseDrag(int x, int y) {
    if (!mDragging) return;
    const int travel = Length() - ThumbLength();
    // A thumb as long as the track cannot move.
    if (travel <= 0) return;
    const int along = mHorizontal ? x - mGrabOffsetX : y - mGrabOffsetY;
    double value = static_cast<double>(along) / travel;
    value = value > 1 ? 1 : value < 0 ? 0 : value;
    // No notice and no redraw while the clamped value stays the same, as when dragging past an
    // end.
    if (value == mValue) return;
    mValue = value;
    if (mListener != nullptr) mListener->SliderValueChanged(mId, mValue);
    mChangedWhileDragging = true;
    MarkDirty();
}

void Slider::MouseUp(int, int) {
    const bool dragged = mDragging;
    mDragging = false;
    SetAppCursor(kCursorArrow);
    if (mListener == nullptr) return;
    // Sent on each release, even when nothing changed; the release notice needs a drag that moved
    // the value.
    mListener->SliderValueChanged(mId, mValue);
    if (dragged && mChangedWhileDragging) mListener->SliderReleased(mId, mValue);
}

void Slider::MouseLeave() {
    if (!mDragging) SetAppCursor(kCursorArrow);
}
