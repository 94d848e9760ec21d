#pragma once

// The drawing state of a context: a plain value with no owned resources, so widgets save and
// restore it by copying (Graphics::CopyState).

#include "graphics/Color.h"
#include "graphics/DrawState.h"
#include "graphics/Rect.h"

class Font;

class GraphicsState {
public:
    // Every field; the transform's values only when the source has one.
    void CopyFrom(const GraphicsState& other);
    // Every field including the transform's values.
    void CopyAll(const GraphicsState& other) { *this = other; }

    float mTransX = 0.0f; // added to every coordinate given to a drawing call
    float mTransY = 0.0f;
    FRect mClipRect;              // destination coordinates (translation applied)
    DrawState mDrawState;         // handed by address to every image drawing slot
    Color mColor = Color::Black;  // shapes and text; images too when colourising
    Font* mFont = nullptr;        // not owned
    bool mColorizeImages = false; // off: images are drawn with opaque white
    bool mBatching = false;       // image draws are queued
    int mBatchDepth = 0;          // first key of queued draws
    bool mOffscreen = false;      // drawing goes to a pooled scratch image
};
