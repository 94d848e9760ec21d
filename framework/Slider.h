#pragma once

#include "framework/Widget.h"
#include "graphics/ImageInterface.h"

class Image;
class SliderListener;

// A track with a draggable thumb holding a value from 0 to 1, horizontal or vertical. The
// thumb can be grabbed and dragged; a press beside it jumps there. The images are not owned.
class Slider : public Widget {
public:
    using Widget::MouseUp;

    Slider(Image* track, Image* thumb, SliderListener* listener);

    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseLeave() override;

    // Clamped to 0..1; the listener is not told.
    virtual void SetValue(double value);

    SliderListener* mListener; // not owned
    double mValue = 0;
    Image* mTrackImage;
    Image* mThumbImage;
    bool mDragging = false;
    bool mChangedWhileDragging = false;
    int mGrabOffsetX = 0;
    int mGrabOffsetY = 0;
    bool mHorizontal = true;
    bool mJumpOnClick = true;

private:
    // Along the slider's axis: the widget's length, the thumb's and the thumb's offset now.
    int Length() const;
    int ThumbLength() const;
    int ThumbPosition() const;
    // The thumb's top-left corner: at its position along, centred across.
    IntPoint ThumbCorner() const;
    void SetAppCursor(int number);
};
