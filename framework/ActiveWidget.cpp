/*
 * Places a button by its image's first cel and remembers that spot as its home.
 */
#include "framework/ActiveWidget.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"

ActiveWidget::ActiveWidget(Image* image, float x, float y, int n) {
    const Rect cel = image != nullptr ? image->GetCelRect(0) : Rect(0, 0, 0, 0);
    const int width = cel.width;
    const int height = cel.height;
    // With a cel 50 wide and x = 200, n = -1 gives 200, n = 0 gives 175 and n = 1 gives 150.
    Resize(x - static_cast<float>(((n + 1) * width) / 2), y, width, height);
    // Taken after Resize has set the position; any fraction is dropped.
    mHomeX = static_cast<int>(mX);
    mHomeY = static_cast<int>(mY);
    mUpImage = mOverImage = mDownImage = image;
    mVisible = true;
    mSoundsOn = false;
}

void ActiveWidget::Draw(Graphics* g) {
    if (mUpImage != nullptr) g->DrawImageCel(mUpImage, mCel);
}

void ActiveWidget::MouseDownCount(int x, int y, int clickCount) {
    // Raised first, so the widget is already in front when the base class handles the press.
    if (mBringToFrontOnPress && mParent != nullptr) mParent->BringToFront(this);
    Widget::MouseDownCount(x, y, clickCount);
}

void ActiveWidget::MoveToStoredPosition() {
    Move(static_cast<float>(mHomeX), static_cast<float>(mHomeY));
}
