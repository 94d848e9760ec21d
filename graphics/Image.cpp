#include "graphics/Image.h"

Image::Image(bool renderTarget) : mRenderTarget(renderTarget) {}

Image::~Image() = default;

void Image::Create(int width, int height) {
    mWidth = width;
    mHeight = height;
}

// No pixels are held yet, so there is nothing to clear.
void Image::Clear() {}
