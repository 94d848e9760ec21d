/*
 * Copies drawing states; a source without a transform leaves the target's matrix alone.
 */
#include "graphics/GraphicsState.h"

void GraphicsState::CopyFrom(const GraphicsState& other) {
    const Matrix4 keep = mDrawState.mTransform;
    *this = other;
    if (!other.mDrawState.mHasTransform) mDrawState.mTransform = keep;
}
