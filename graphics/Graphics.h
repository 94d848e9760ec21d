#pragma once

#include "graphics/Rect.h"

class ImageInterface;

// The drawing state: a plain value with no owned resources, so widgets save and restore it
// by copying. Only the state the widget walks use is here so far.
class GraphicsState {
public:
    // Copies every field.
    void CopyFrom(const GraphicsState& other) { *this = other; }

    float mTransX = 0; // added to every coordinate given to a drawing call
    float mTransY = 0;
    FRect mClipRect{0, 0, 0, 0}; // destination coordinates (translation applied)
    bool mBatching = false;
    int mBatchDepth = 0;
    bool mOffscreen = false;
};

// The drawing context handed to every widget's draw operation: a destination image and a
// drawing state. Copies share the destination.
class Graphics : public GraphicsState {
public:
    // A null destination draws into a do-nothing image of size 0 x 0.
    explicit Graphics(ImageInterface* destination);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // Restores a saved state.
    void CopyState(const GraphicsState& saved);
    void Translate(float dx, float dy);
    // Shrinks the clip to (x, y, width, height) after translation.
    void ClipRect(float x, float y, float width, float height);
    void SetBatching(bool on, int depthDelta);
    void SetOffscreen(bool on);

    ImageInterface* mDestination; // not owned
};
