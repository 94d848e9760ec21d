#pragma once
// Turns one draw call into pixels: fetches and transforms the vertices, assembles and
// clips the primitives, sets them up in fixed point and rasterises them, in bands of rows
// on the render threads when the draw is large.
//
// Rasterisation follows Direct3D 9: pixel centres lie on integer coordinates; vertex
// positions are snapped to 1/256 pixel (rounded to nearest); a triangle covers the pixels
// whose centres lie inside it, centres on an edge belonging to it only when the edge is a
// top edge (horizontal, interior below) or a left edge (interior to its right), so
// triangles sharing an edge never both draw a pixel and leave none out. Attributes are
// taken at the pixel centres, perspective-correct. Lines light one pixel per step along
// their major axis, the pixel whose centre is nearest the line (ties: the larger
// coordinate), from the first end included to the last end left out. Antialiased lines
// light the two pixels across the line with coverages that add up to 255; the coverage
// scales all four channels when the source blend factor is ONE (premultiplied colours),
// else the alpha channel only.

#include "platform/d3d9/D3D9Pipeline.h"

#include <cstdint>
#include <vector>

class D3D9Renderer {
public:
    D3D9Renderer();
    ~D3D9Renderer();
    D3D9Renderer(const D3D9Renderer&) = delete;
    D3D9Renderer& operator=(const D3D9Renderer&) = delete;

    static bool SupportsFVF(DWORD fvf);
    static UINT VertexSize(DWORD fvf);
    static UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives);

    // Arguments were checked by the device; indices (16-bit) may be null.
    void Draw(const D3D9Pipeline& pipe, D3DPRIMITIVETYPE type, UINT primitives, const std::uint8_t* vertices,
              UINT stride, const std::uint16_t* indices, UINT minIndex, UINT numVertices);

private:
    struct Impl;
    Impl* mImpl; // owned
};
