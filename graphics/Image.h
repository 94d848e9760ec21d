#pragma once

#include "graphics/ImageInterface.h"

// An image with pixels; the widget manager draws the screen and widget snapshots into one.
// Only what the widget tree needs so far is declared here.
class Image : public ImageInterface {
public:
    explicit Image(bool renderTarget = false);
    ~Image() override;

    // Sets the size; the pixels are undefined until set or cleared.
    void Create(int width, int height);
    // Fills the image with transparent black.
    void Clear();

    bool mRenderTarget;
};
