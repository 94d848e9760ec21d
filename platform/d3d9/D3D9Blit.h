#pragma once
// Surface to surface work outside the pipeline: copies and stretches (fills are queued
// by the renderer). They ignore viewport, scissor and blending; writes into X8R8G8B8
// surfaces keep alpha at 255. The renderer's queued work on both surfaces must be done.

#include "platform/d3d9/D3D9Surface.h"

namespace D3D9Blit {
// Unscaled: from's size lands at (x, y).
void Copy(const D3D9Surface& source, const RECT& from, D3D9Surface& dest, LONG x, LONG y);
// Each destination pixel centre maps into the source rectangle. Point: the source pixel
// it falls in. Linear: bilinear with the rounding of texture sampling, clamped to the
// source rectangle.
void Stretch(const D3D9Surface& source, const RECT& from, D3D9Surface& dest, const RECT& to, bool linear);
} // namespace D3D9Blit
