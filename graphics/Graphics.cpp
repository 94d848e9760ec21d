#include "graphics/Graphics.h"

#include "graphics/ImageInterface.h"

#include <algorithm>

namespace {
// The destination of a context made without one: every call on it is harmless.
ImageInterface& NullImage() {
    static ImageInterface image;
    return image;
}

// Half-open overlap; no overlap at all gives the empty rectangle.
FRect Intersect(const FRect& a, const FRect& b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    if (right < left || bottom < top) return FRect{0, 0, 0, 0};
    return FRect{left, top, right - left, bottom - top};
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
    mClipRect = Intersect(FRect{x + mTransX, y + mTransY, width, height}, mClipRect);
}

void Graphics::SetBatching(bool on, int depthDelta) {
    mBatchDepth += depthDelta;
    mBatching = on;
}

void Graphics::SetOffscreen(bool on) {
    mOffscreen = on;
}
