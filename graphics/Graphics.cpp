#include "graphics/Graphics.h"

#include "graphics/ImageInterface.h"

namespace {
// The destination of a context made without one: every call on it is harmless.
ImageInterface& NullImage() {
    static ImageInterface image;
    return image;
}
} // namespace

Graphics::Graphics(ImageInterface* destination)
    : mDestination(destination != nullptr ? destination : &NullImage()) {
    mClipRect = FRect{0, 0, static_cast<float>(mDestination->GetWidth()),
                      static_cast<float>(mDestination->GetHeight())};
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other), mDestination(other.mDestination) {}

Graphics::~Graphics() = default;

void Graphics::CopyState(const GraphicsState& saved) {
    if (saved.mOffscreen != mOffscreen) SetOffscreen(saved.mOffscreen);
    CopyFrom(saved);
}

void Graphics::Translate(float dx, float dy) {
    mTransX += dx;
    mTransY += dy;
}

void Graphics::ClipRect(float x, float y, float width, float height) {
    mClipRect = FRect(x + mTransX, y + mTransY, width, height).Intersection(mClipRect);
}

void Graphics::SetBatching(bool on, int depthDelta) {
    mBatchDepth += depthDelta;
    mBatching = on;
}

void Graphics::SetOffscreen(bool on) {
    mOffscreen = on;
}
