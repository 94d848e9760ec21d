#pragma once

// The renderer's share of the drawing state: handed by address to every image drawing
// operation and cached by the renderer, which applies only what changed.

#include "base/Matrix4.h"

class ShaderProgram;

// Draw modes; the renderer chooses blend states for premultiplied sources.
enum DrawMode : int {
    kDrawModeNormal = 0,
    kDrawModeAdditive = 1,
    kDrawModeMultiply = 2,
    kDrawModeOverlay = 3,   // pixel-shader program
    kDrawModeSoftLight = 4, // pixel-shader program
    kDrawModeSubtractive = 5,
    kDrawModeNormalStraight = 6, // normal, for sources that are not premultiplied
    kDrawModeCopy = 7,           // blending off: the source replaces the destination
};

struct DrawState {
    int mDrawMode = kDrawModeNormal;
    bool mCull = false;                      // cull clockwise triangles
    ShaderProgram* mShaderProgram = nullptr; // not owned
    bool mHasTransform = false;
    Matrix4 mTransform; // applied to every vertex when mHasTransform is set
};
