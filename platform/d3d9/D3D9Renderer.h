#pragma once
// Turns draw calls into pixels: fetches and transforms the vertices, assembles and clips
// the primitives and sets them up in fixed point at once, and queues them with the fills;
// the queue is rasterised in bands of rows (on the render threads when there is enough of
// it) when it is full or when something is about to read or write what it touches.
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
//
// Everything runs under the device's lock.

#include "platform/d3d9/D3D9Pipeline.h"

#include <cstdint>

class D3D9Surface;

class D3D9Renderer {
public:
    D3D9Renderer();
    ~D3D9Renderer();
    D3D9Renderer(const D3D9Renderer&) = delete;
    D3D9Renderer& operator=(const D3D9Renderer&) = delete;

    static bool SupportsFVF(DWORD fvf);
    static UINT VertexSize(DWORD fvf);
    static UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
        switch (type) {
        case D3DPT_LINELIST:
            return 2 * primitives;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * primitives;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitives + 2;
        default:
            return 0;
        }
    }

    // The state the following draws are made with (copied, constants of a pixel program
    // too). The surfaces it names stay referenced while queued work may need them.
    void SetState(const D3D9Pipeline& pipe);
    // The last state with other textures on stages [0, count) (a state without a pixel
    // program): what the state's other parts give is kept.
    void SetTextures(const D3D9TextureView* views, int count);
    // With the last state set. Arguments were checked by the device; indices (16-bit) may
    // be null.
    void Draw(D3DPRIMITIVETYPE type, UINT primitives, const std::uint8_t* vertices, UINT stride,
              const std::uint16_t* indices, UINT minIndex, UINT numVertices);
    // Draw of a strip of two triangles (four vertices) without indices.
    void DrawStrip(const std::uint8_t* vertices, UINT stride);
    // Queues filling rect (inside the surface) with color; X8R8G8B8 keeps alpha at 255.
    void Fill(D3D9Surface& surface, const RECT& rect, D3DCOLOR color);
    // Makes every queued pixel.
    void Flush();
    // Before the surface's memory is read or written other than through this renderer.
    void BeforeAccess(const D3D9Surface& surface);
    // Flushes and lets go of every surface and state: the device is going.
    void Finish();

private:
    struct Impl;
    Impl* mImpl; // owned
};
