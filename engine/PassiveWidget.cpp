/*
 * Places the widget, sized to one cel of its image, and draws that cel.
 */
#include "engine/PassiveWidget.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"

PassiveWidget::PassiveWidget(int x, int y, Image* image, bool mouseVisible) : mImage(image) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // An empty grid must not reach the division; 300 pixels in 3 columns give a width of 100.
    if (image != nullptr && image->mColumns > 0 && image->mRows > 0)
        Resize(fx, fy, image->mWidth / image->mColumns, image->mHeight / image->mRows);
    else
        Move(fx, fy);
    mMouseVisible = mouseVisible;
}

void PassiveWidget::Draw(Graphics* g) {
    if (mImage != nullptr) g->DrawImageCel(mImage, 0);
}
