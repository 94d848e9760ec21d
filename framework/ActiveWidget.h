#pragma once

#include "framework/ButtonWidget.h"

class Image;

// A one-image button drawn as one cel of its image, silent, that can come to the front of
// its siblings when pressed and go back to the place it was made at (its home).
class ActiveWidget : public ButtonWidget {
public:
    // The size is one cel of the image (0 x 0 without one). n places the widget about x:
    // -1 starts it there, 0 centres it, 1 ends it there. The image is not owned.
    ActiveWidget(Image* image, float x, float y, int n);

    void Draw(Graphics* g) override;
    void MouseDownCount(int x, int y, int clickCount) override;

    virtual void MoveToStoredPosition();

    bool mBringToFrontOnPress = false;
    int mCel = 0;
    int mHomeX;
    int mHomeY;
};
