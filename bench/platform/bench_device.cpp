// The software device against a peer doing the same work on the same premultiplied
// pixels: memcpy for the full-screen copy the renderer makes at every present, pixman for
// the rest (same blend, same filter, same placement with pixel centres at half pixels).
// Each case is a pair "<case>/ours" and "<case>/peer"; "<case>_mt/ours" is the device with
// its render threads and "<case>_mt/peer" the device on one thread. Before timing, every
// case checks once that both sides make the same pixels (bilinear cases within what
// pixman's 7-bit weights give) and the program fails when one does not.
//
// By default the runs are repeated and randomly interleaved, so that load from other
// programs hits both sides of a pair alike; the ratios ours / peer of the medians are
// printed after the run.
#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXShader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#if __has_include(<pixman.h>)
#include <pixman.h>
// Without pixman's header the macro stays undefined and each #if BW_HAVE_PIXMAN below reads it as
// 0. The cases left are then the copy, whose peer is memcpy, and the overlay_shader pair, whose
// peer is plain C++.
#define BW_HAVE_PIXMAN 1
#endif

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kWideWidth = 1920, kWideHeight = 1080;
constexpr int kSprite = 128, kSmall = 32, kImages = 8;
// The atlas holds 128 / 8 = 16 columns and 128 / 12 = 10 whole rows of cells, so 160 glyph cells;
// the last 8 texel rows belong to no whole cell, and the cell numbers the glyphs use stay below
// 160.
constexpr int kGlyphW = 8, kGlyphH = 12, kAtlas = 128, kColors = 8;
constexpr int kBackdropW = 160, kBackdropH = 90;

// The field order and the stride of 24 bytes have to match the vertex format set on the device
// (position, diffuse colour, one pair of texture coordinates), because the draws hand over these
// structs as raw memory.
struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

// x and y are the top left corner in whole pixels before any turning. The angle (radians) and the
// scale matter to the rotated case alone; the other cases draw the same records upright at their
// own size.
struct Placement {
    int x, y;
    float angle, scale;
    int image;
};

// The generator's state, shared by all lists: Placements sets it afresh from its own seed, so a
// list does not depend on which lists were made before it.
std::uint32_t gSeed = 7;
std::uint32_t Next() {
    // A linear congruential step modulo 2^32, where the unsigned wrap is intended. The low bits of
    // such a generator repeat after short periods, so they are shifted out and a 24-bit value is
    // returned.
    return (gSeed = gSeed * 1664525u + 1013904223u) >> 8;
}

// Pseudo-random but repeatable positions, so that both sides draw the same list in the same order,
// which matters for blending. The caller's side keeps a square of that size inside the 1280 x 720
// target: with side 128, x runs from 0 to 1151 and y from 0 to 591.
std::vector<Placement> Placements(int count, int side, std::uint32_t seed) {
    gSeed = seed;
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i) {
        // The draws from the generator are separate statements in a fixed order; changing that
        // order, or adding one, changes every later placement of the list.
        const int x = static_cast<int>(Next() % (kWidth - side));
        const int y = static_cast<int>(Next() % (kHeight - side));
        const float angle = static_cast<float>(Next() % 628) / 100.0f;
        // Scales run from 1.00 to 1.99, so a turned sprite is never made smaller.
        const float scale = 1.0f + static_cast<float>(Next() % 100) / 100.0f;
        out.push_back({x, y, angle, scale, static_cast<int>(Next() % kImages)});
    }
    return out;
}

// Expects all four arguments in 0 to 255; a larger one would spill into the neighbouring channel.
// The division truncates, so a channel never exceeds alpha: alpha 128 with red 100 gives 12800 /
// 255 = 50. Blending with ONE and INVSRCALPHA counts on that bound to stay within a byte.
std::uint32_t Premultiplied(std::uint32_t alpha, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
}

// A premultiplied round sprite: opaque inside, a soft rim, and transparent corners and
// border (two texels wide, so that bilinear samples at its edge read transparent texels
// whether the edge is clamped or outside).
std::vector<std::uint32_t> SpritePixels(int side, int index) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(side) * side);
    // For a side of 128 the radius is 62 and the rim 8 pixels wide; for 32 they are 14 and 2.
    // Opacity thus falls from full at radius - rim to nothing at radius, which leaves the two
    // clear texels at the border.
    const double radius = side / 2.0 - 2.0, rim = side / 16.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distances are taken from texel centres, hence the 0.5. For side 128 a distance of 58
            // gives (62 - 58) / 8 = 0.5 and an alpha of 128.
            const double d = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
            const double a = std::clamp((radius - d) / rim, 0.0, 1.0);
            const auto alpha = static_cast<std::uint32_t>(a * 255 + 0.5);
            // The index shifts red and blue, so a draw that bound the wrong one of the eight
            // sprites would show in the pixel check.
            p[static_cast<std::size_t>(y) * side + x] = Premultiplied(
                alpha, (x * 2 + index * 30) & 0xFF, (y * 2) & 0xFF, (x + y + index * 50) & 0xFF);
        }
    return p;
}

// Glyph coverage: cells of 8 x 12 with strokes of soft edges, white premultiplied.
std::vector<std::uint32_t> AtlasPixels() {
    std::vector<std::uint32_t> p(kAtlas * kAtlas);
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            // Cells are numbered row by row, 16 to a row, the numbering by which both glyph draws
            // turn a cell back into texel positions.
            const int cell = (y / kGlyphH) * (kAtlas / kGlyphW) + x / kGlyphW;
            const int cx = x % kGlyphW, cy = y % kGlyphH;
            std::uint32_t a = 0;
            // The outermost texels of a cell stay empty, so neighbouring glyphs do not touch.
            // Inside, one bit of a hash of the cell number decides each texel; the shift cx + cy
            // lies between 2 and 16 here, well below the 32 bits of the product.
            if (cx >= 1 && cx <= 6 && cy >= 1 && cy <= 10 && ((cell * 2654435761u) >> (cx + cy)) & 1)
                a = (cx == 1 || cx == 6 || cy == 1 || cy == 10) ? 96 : 255;
            // The multiplication copies the coverage into all four bytes: 96 (0x60) becomes
            // 0x60606060. The peer keeps just the top byte as its mask.
            p[y * kAtlas + x] = a * 0x01010101u;
        }
    return p;
}

// An opaque picture with smooth areas and hard edges, as a screen image holds.
std::vector<std::uint32_t> PicturePixels(int w, int h) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / w),
                                g = static_cast<std::uint32_t>(y * 255 / h);
            // Blue jumps between 40 and 200 every 16 pixels. These edges are where two bilinear
            // filters differ most, and where a misplaced stretch shows.
            const std::uint32_t b = ((x / 16 + y / 16) & 1) ? 200 : 40;
            p[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return p;
}

// With the row vectors of Direct3D 9 the left matrix acts first, so Multiply(shift, p) moves the
// scene and then projects it. The sums accumulate into m, which therefore has to start at zero.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m.m[i][j] += a.m[i][k] * b.m[k][j];
    return m;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// The renderer's projection of a render target: one unit per pixel at depth 2w.
D3DMATRIX Projection(float w, float h) {
    // Top is negative and bottom positive, which turns y downwards as on the screen. Worked for w
    // = 1280: _11 is 4 and the depth 2560, so x = 0 gives 4 * -640 / 2560 = -1 and x = 1280 gives
    // +1, the two edges of clip space.
    const float l = -0.25f, r = 0.25f, b = 0.25f * h / w, t = -0.25f * h / w, zn = 1.0f, zf = 100 * w;
    D3DMATRIX p{};
    p._11 = 2 * zn / (r - l);
    p._22 = 2 * zn / (t - b);
    p._31 = (l + r) / (l - r);
    p._32 = (t + b) / (b - t);
    p._33 = zf / (zf - zn);
    p._34 = 1;
    p._43 = zn * zf / (zn - zf);
    D3DMATRIX shift = Identity();
    shift._41 = -w / 2;
    shift._42 = -h / 2;
    // Depth 2w is what makes one unit one pixel; it also lies between the near plane at 1 and the
    // far plane at 100w, so vertices with z = 0 are not clipped.
    shift._43 = 2 * w;
    return Multiply(shift, p);
}

// Local (x, y) of a sprite to the screen: about its centre, turned, scaled, placed, and
// half a pixel up and left as the renderer shifts every textured vertex.
D3DMATRIX SpriteView(const Placement& p) {
    const float c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
    D3DMATRIX m = Identity();
    m._11 = c, m._12 = s, m._21 = -s, m._22 = c;
    // The translation sends the sprite's centre (64, 64) to (x + 64 - 0.5, y + 64 - 0.5) whatever
    // the angle and scale: the bracket subtracts where turning and scaling alone would have put
    // that centre.
    m._41 = p.x + kSprite / 2.0f - (c * kSprite / 2 - s * kSprite / 2) - 0.5f;
    m._42 = p.y + kSprite / 2.0f - (s * kSprite / 2 + c * kSprite / 2) - 0.5f;
    return m;
}

// Makes a one-level 32-bit texture and fills it from tightly packed pixels, of which there must be
// at least w * h. The caller owns the returned reference. A failed creation aborts, since no case
// could be timed without its textures.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, int w, int h,
                               const std::vector<std::uint32_t>& pixels, DWORD usage = 0) {
    IDirect3DTexture9* t = nullptr;
    // Direct3D 9 does not allow render targets in the managed pool, so any usage flag selects the
    // default pool.
    if (device->CreateTexture(w, h, 1, usage, D3DFMT_A8R8G8B8, usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &t,
                              nullptr) != D3D_OK)
        std::abort();
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    // Copied row by row because the locked pitch may be wider than w * 4 bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    &pixels[static_cast<std::size_t>(y) * w], static_cast<std::size_t>(w) * 4);
    t->UnlockRect(0);
    return t;
}

// Returns the surface as tightly packed rows whatever its pitch, so that its pixels can be
// compared by plain index with the peer's. It assumes four bytes a pixel, which holds for the
// targets used here.
std::vector<std::uint32_t> ReadSurface(IDirect3DSurface9* s) {
    D3DSURFACE_DESC desc;
    s->GetDesc(&desc);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked;
    s->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&out[y * desc.Width], static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    s->UnlockRect();
    return out;
}

// The vector has to hold the surface's full width times height. Check uses it to put the screen
// back to the background before each side of a comparison.
void WriteSurface(IDirect3DSurface9* s, const std::vector<std::uint32_t>& pixels) {
    D3DSURFACE_DESC desc;
    s->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    s->LockRect(&locked, nullptr, 0);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * desc.Width],
                    desc.Width * 4);
    s->UnlockRect();
}

// What both sides draw.
struct Work {
    std::vector<std::uint32_t> sprites[kImages], small[kImages], atlas = AtlasPixels();
    std::vector<std::uint32_t> picture = PicturePixels(kWidth, kHeight);
    std::vector<std::uint32_t> backdrop = PicturePixels(kBackdropW, kBackdropH);
    // The starting screen is opaque; drawing over it with premultiplied sources keeps its alpha at
    // 255.
    std::vector<std::uint32_t> background = std::vector<std::uint32_t>(kWidth * kHeight, 0xFF405060u);
    std::vector<Placement> placed = Placements(200, kSprite, 7);
    std::vector<Placement> smallPlaced = Placements(2000, kSmall, 13);
    // The margin of 16 covers the glyph's height of 12 as well as its width of 8, so each glyph
    // lies wholly on the screen.
    std::vector<Placement> glyphs = Placements(5000, kGlyphW * 2, 17);
    std::vector<Placement> tiny = Placements(10000, 4, 19);
    // The margin of 256 still lets a turned sprite hang over the left or top edge: at x = 0 its
    // centre is at 64, while its half extent can reach about 180. The peer has to clip for that.
    std::vector<Placement> turned = Placements(50, kSprite * 2, 11);
    std::uint32_t colors[kColors];
    static constexpr std::uint32_t kFade = 0xC0C0C0C0u; // 75 % of a premultiplied sprite
    // Premultiplied black at alpha 128, which darkens the whole screen to about half.
    static constexpr std::uint32_t kOverlay = 0x80000000u;

    Work() {
        for (int i = 0; i < kImages; ++i) {
            sprites[i] = SpritePixels(kSprite, i);
            small[i] = SpritePixels(kSmall, i);
        }
        // Alpha alternates between 200 and 255, so both translucent and opaque text is drawn. The
        // channel formulas fit a byte up to i = 7 (45, 220, 245); with a ninth colour i * 35 would
        // be 280 and spill into green.
        for (int i = 0; i < kColors; ++i)
            colors[i] = Premultiplied(i % 2 ? 255 : 200, 255 - i * 30, 80 + i * 20, i * 35);
    }
};

// Built at the first call. The constructors of Ours and Peer call it, so it is complete before
// either uses it and is destroyed after them.
Work& TheWork() {
    static Work work;
    return work;
}

// The device side: one device, its targets and textures, and one method for each kind of draw. The
// methods that draw a whole case set target and blending themselves, because the cases run in
// random order and leave their states behind.
struct Ours {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DTexture9* screenTexture = nullptr; // the screen image sprites are drawn into
    IDirect3DSurface9* screen = nullptr;
    IDirect3DTexture9* pictureTexture = nullptr; // copied to the back buffer and stretched
    IDirect3DSurface9* wide = nullptr;           // a 1920 x 1080 target for the stretch
    IDirect3DTexture9* sprites[kImages] = {};
    IDirect3DTexture9* small[kImages] = {};
    IDirect3DTexture9* atlas = nullptr;
    IDirect3DTexture9* backdrop = nullptr;
    std::vector<Vertex> glyphVertices;
    std::vector<std::uint16_t> glyphIndices;

    Ours() {
        Work& w = TheWork();
        D3D9SetAdapters({D3D9DefaultAdapter()});
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        // This format has no alpha, as has the wide target, so cases that end in either are
        // compared by colour alone.
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        // No window is passed: nothing here presents, and results are read straight from the
        // surfaces.
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p,
                                      &device) != D3D_OK)
            std::abort();
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        screenTexture = MakeTexture(device, kWidth, kHeight, w.background, D3DUSAGE_RENDERTARGET);
        screenTexture->GetSurfaceLevel(0, &screen);
        pictureTexture = MakeTexture(device, kWidth, kHeight, w.picture, D3DUSAGE_RENDERTARGET);
        device->CreateRenderTarget(kWideWidth, kWideHeight, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                   &wide, nullptr);
        for (int i = 0; i < kImages; ++i) {
            sprites[i] = MakeTexture(device, kSprite, kSprite, w.sprites[i]);
            small[i] = MakeTexture(device, kSmall, kSmall, w.small[i]);
        }
        atlas = MakeTexture(device, kAtlas, kAtlas, w.atlas);
        backdrop = MakeTexture(device, kBackdropW, kBackdropH, w.backdrop);
        // The renderer's fixed states.
        for (DWORD s = 0; s < 2; ++s) {
            // Both stages are set because the overlay draw samples two textures. Clamped
            // addressing is the counterpart of the peer's PIXMAN_REPEAT_PAD, so the borders of the
            // stretched pictures agree.
            device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        }
        // In Direct3D 9 the first stage by default multiplies colours but takes alpha from the
        // texture alone. Multiplying alpha too lets the vertex colour fade a sprite or tint a
        // glyph as a whole, as the peer's mask does.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Without culling a quad appears whichever way its triangles wind, so the flipped y axis
        // and the turned sprites need no care about vertex order.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // The glyphs as the fonts draw them: quads of four vertices, one indexed list.
        for (std::size_t i = 0; i < w.glyphs.size(); ++i) {
            const Placement& g = w.glyphs[i];
            // The same formula stands in Peer::Glyphs, and the two have to stay equal. Image 5
            // gives 185 % 160 = 25, so column 9 and row 1, texels (72, 12).
            const int cell = g.image * 37 % ((kAtlas / kGlyphW) * (kAtlas / kGlyphH));
            const float u0 = static_cast<float>(cell % (kAtlas / kGlyphW) * kGlyphW) / kAtlas;
            const float v0 = static_cast<float>(cell / (kAtlas / kGlyphW) * kGlyphH) / kAtlas;
            const float u1 = u0 + static_cast<float>(kGlyphW) / kAtlas,
                        v1 = v0 + static_cast<float>(kGlyphH) / kAtlas;
            const float x = g.x - 0.5f, y = g.y - 0.5f;
            const DWORD c = w.colors[i % kColors];
            glyphVertices.push_back({x, y, 0, c, u0, v0});
            glyphVertices.push_back({x, y + kGlyphH, 0, c, u0, v1});
            glyphVertices.push_back({x + kGlyphW, y, 0, c, u1, v0});
            glyphVertices.push_back({x + kGlyphW, y + kGlyphH, 0, c, u1, v1});
            // Indices start again after 4096 quads because Glyphs passes each batch its own vertex
            // pointer. The largest is 4095 * 4 + 3 = 16383, which fits 16 bits.
            const auto base = static_cast<std::uint16_t>((i % 4096) * 4);
            for (int k : {0, 1, 2, 2, 1, 3})
                glyphIndices.push_back(static_cast<std::uint16_t>(base + k));
        }
    }

    // Every case begins here. The projection depends on the target's size, and resetting the view
    // removes the last sprite's transform that Rotated leaves on the device.
    void Target(IDirect3DSurface9* target, float w, float h) {
        device->SetRenderTarget(0, target);
        const D3DMATRIX projection = Projection(w, h);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        const D3DMATRIX view = Identity();
        device->SetTransform(D3DTS_VIEW, &view);
    }

    // The setting stays on the device afterwards, which is why the copy, the stretch and the
    // overlay draw switch blending off themselves.
    void Blend(DWORD src, DWORD dst) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, src);
        device->SetRenderState(D3DRS_DESTBLEND, dst);
    }

    // A textured quad as the renderer draws one: a strip, shifted by half a pixel.
    void Quad(float x, float y, float w, float h, DWORD color = 0xFFFFFFFF, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        // Direct3D 9 puts pixel centres at whole coordinates. A 128-wide quad at x = 100 thus
        // starts at 99.5, and pixel 100 samples u = 0.5 / 128, the exact centre of texel 0.
        // Without the shift the linear filter would mix neighbours and the unscaled cases could
        // not match their peer exactly.
        const Vertex v[4] = {{x - 0.5f, y - 0.5f, 0, color, u0, v0},
                             {x - 0.5f, y + h - 0.5f, 0, color, u0, v1},
                             {x + w - 0.5f, y - 0.5f, 0, color, u1, v0},
                             {x + w - 0.5f, y + h - 0.5f, 0, color, u1, v1}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }

    void Copy() {
        Target(backBuffer, kWidth, kHeight);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, pictureTexture);
        device->BeginScene();
        Quad(0, 0, kWidth, kHeight);
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    // Draws with whatever target and blending are current, so the caller sets them first. Each
    // sprite is its own texture change and draw call, and that cost is part of the measurement.
    void Sprites(const std::vector<Placement>& list, IDirect3DTexture9* const* images, int side,
                 DWORD color = 0xFFFFFFFF) {
        device->BeginScene();
        for (const Placement& p : list) {
            device->SetTexture(0, images[p.image]);
            Quad(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(side),
                 static_cast<float>(side), color);
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void Over(const std::vector<Placement>& list, IDirect3DTexture9* const* images, int side,
              DWORD color = 0xFFFFFFFF) {
        Target(screen, kWidth, kHeight);
        // This pair is the over operator for premultiplied pixels: the source is added whole and
        // the target is weighted by one minus the source's alpha, as PIXMAN_OP_OVER does.
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        Sprites(list, images, side, color);
    }

    void Glyphs() {
        Target(screen, kWidth, kHeight);
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, atlas);
        device->BeginScene();
        constexpr std::size_t kPerDraw = 4096; // quads a 16-bit index list reaches
        // The 5000 glyphs go in two draws, 4096 quads and then 904. The index pointer stays at the
        // start of the list while the vertex pointer moves on by four vertices a quad, so the
        // second draw reuses the first 904 * 6 indices.
        for (std::size_t start = 0; start < glyphVertices.size() / 4; start += kPerDraw) {
            const std::size_t n = std::min(kPerDraw, glyphVertices.size() / 4 - start);
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(n * 4),
                                           static_cast<UINT>(n * 2), glyphIndices.data(), D3DFMT_INDEX16,
                                           &glyphVertices[start * 4], sizeof(Vertex));
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void TinyQuads() {
        Target(screen, kWidth, kHeight);
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, sprites[0]);
        device->BeginScene();
        for (const Placement& p : TheWork().tiny) {
            // The source square is two texels drawn on two pixels, so nothing is filtered. For
            // image 7 it starts at (102, 93), still inside the 128-wide sprite; the peer uses the
            // same offsets.
            const float u = static_cast<float>(p.image * 14 + 4) / kSprite,
                        v = static_cast<float>(p.image * 9 + 30) / kSprite;
            Quad(static_cast<float>(p.x), static_cast<float>(p.y), 2, 2, 0xFFFFFFFF, u, v, u + 2.0f / kSprite,
                 v + 2.0f / kSprite);
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void FlatOverlay() {
        Target(screen, kWidth, kHeight);
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        // With no texture bound the vertex colour alone is the source, already premultiplied.
        device->SetTexture(0, nullptr);
        device->BeginScene();
        Quad(0, 0, kWidth, kHeight, Work::kOverlay);
        device->EndScene();
    }

    // The renderer's enlargement from 1280 x 720 to 1920 x 1080, a factor of 1.5 on both axes,
    // with blending off.
    void Stretch() {
        Target(wide, kWideWidth, kWideHeight);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, pictureTexture);
        device->BeginScene();
        Quad(0, 0, kWideWidth, kWideHeight);
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void BackdropStretch() {
        Target(screen, kWidth, kHeight);
        // The backdrop is opaque, so blending does not change the result, but it is left on to
        // match the peer's OVER. The factor is 8 on both axes.
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, backdrop);
        device->BeginScene();
        Quad(0, 0, kWidth, kHeight);
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void Rotated() {
        Target(screen, kWidth, kHeight);
        Blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
        device->BeginScene();
        for (const Placement& p : TheWork().turned) {
            device->SetTexture(0, sprites[p.image]);
            // The view has to be set before the draw it belongs to. The vertices are the same for
            // all sprites; position, angle and scale come from the matrix alone.
            const D3DMATRIX view = SpriteView(p);
            device->SetTransform(D3DTS_VIEW, &view);
            // Local corners without the half-pixel shift: the view adds it on the screen.
            const Vertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                 {0, kSprite, 0, 0xFFFFFFFF, 0, 1},
                                 {kSprite, 0, 0, 0xFFFFFFFF, 1, 0},
                                 {kSprite, kSprite, 0, 0xFFFFFFFF, 1, 1}};
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
    }
};

// Made at the first call, which comes from the pixel checks, so creating the device is not part of
// any timing.
Ours& TheOurs() {
    static Ours ours;
    return ours;
}

#if BW_HAVE_PIXMAN
// Pixman does not copy the pixels: the image refers to the caller's memory, which has to outlive
// it and must not move. The stride is given in bytes.
pixman_image_t* Image(pixman_format_code_t format, int w, int h, std::uint32_t* bits) {
    return pixman_image_create_bits(format, w, h, bits, w * 4);
}

pixman_image_t* Solid(std::uint32_t c) {
    // Widens 8 bits to 16 by repeating the byte: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080, so
    // full intensity stays exactly full.
    auto wide = [](std::uint32_t v) { return static_cast<std::uint16_t>(v * 0x101); };
    const pixman_color_t color{wide((c >> 16) & 0xFF), wide((c >> 8) & 0xFF), wide(c & 0xFF), wide(c >> 24)};
    return pixman_image_create_solid_fill(&color);
}

// The peer's targets and sources in ordinary memory, wrapped by pixman images. The vectors have to
// be declared before the images that take their data pointers, as members are initialised in
// order, and must never be resized afterwards.
struct Peer {
    std::vector<std::uint32_t> screenBits = TheWork().background;
    std::vector<std::uint32_t> wideBits = std::vector<std::uint32_t>(kWideWidth * kWideHeight);
    std::vector<std::uint32_t> sprites[kImages], small[kImages], picture = TheWork().picture,
                                                                 backdrop = TheWork().backdrop;
    std::vector<std::uint8_t> atlas = std::vector<std::uint8_t>(kAtlas * kAtlas);
    pixman_image_t* screen = Image(PIXMAN_a8r8g8b8, kWidth, kHeight, screenBits.data());
    pixman_image_t* wide = Image(PIXMAN_x8r8g8b8, kWideWidth, kWideHeight, wideBits.data());
    pixman_image_t* spriteImages[kImages] = {};
    pixman_image_t* smallImages[kImages] = {};
    pixman_image_t* turnedImages[kImages] = {};
    pixman_image_t* atlasImage = nullptr;
    pixman_image_t* pictureImage = nullptr;
    pixman_image_t* backdropImage = nullptr;
    pixman_image_t* colors[kColors] = {};
    pixman_image_t* fade = Solid(Work::kFade);
    pixman_image_t* overlay = Solid(Work::kOverlay);

    Peer() {
        Work& w = TheWork();
        for (int i = 0; i < kImages; ++i) {
            sprites[i] = w.sprites[i];
            small[i] = w.small[i];
            spriteImages[i] = Image(PIXMAN_a8r8g8b8, kSprite, kSprite, sprites[i].data());
            smallImages[i] = Image(PIXMAN_a8r8g8b8, kSmall, kSmall, small[i].data());
            // Its own image over the same pixels, as it carries a transform.
            turnedImages[i] = Image(PIXMAN_a8r8g8b8, kSprite, kSprite, sprites[i].data());
            // Just these images filter. No repeat mode is set, so samples outside the sprite are
            // transparent, and Rotated can composite a whole bounding box without touching the
            // pixels around the turned square.
            pixman_image_set_filter(turnedImages[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        // Glyphs as a coverage mask, the colour as a solid source.
        for (int i = 0; i < kAtlas * kAtlas; ++i)
            atlas[i] = static_cast<std::uint8_t>(w.atlas[i] >> 24);
        // The stride here is one byte a texel, 128, which meets pixman's demand for a multiple of
        // four bytes.
        atlasImage = pixman_image_create_bits(PIXMAN_a8, kAtlas, kAtlas,
                                              reinterpret_cast<std::uint32_t*>(atlas.data()), kAtlas);
        for (int i = 0; i < kColors; ++i)
            colors[i] = Solid(w.colors[i]);
        // Opaque pictures: pixman knows them opaque from their format.
        pictureImage = Image(PIXMAN_x8r8g8b8, kWidth, kHeight, picture.data());
        backdropImage = Image(PIXMAN_x8r8g8b8, kBackdropW, kBackdropH, backdrop.data());
        for (pixman_image_t* image : {pictureImage, backdropImage}) {
            pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD); // clamped addressing
        }
    }

    // The optional mask multiplies the source before it is blended, the counterpart of the vertex
    // colour on the device's side.
    void Over(const std::vector<Placement>& list, pixman_image_t* const* images, int side,
              pixman_image_t* mask = nullptr) {
        for (const Placement& p : list)
            pixman_image_composite32(PIXMAN_OP_OVER, images[p.image], mask, screen, 0, 0, 0, 0, p.x, p.y,
                                     side, side);
    }

    void Additive() {
        for (const Placement& p : TheWork().placed)
            pixman_image_composite32(PIXMAN_OP_ADD, spriteImages[p.image], nullptr, screen, 0, 0, 0, 0, p.x,
                                     p.y, kSprite, kSprite);
    }

    void Glyphs() {
        const Work& w = TheWork();
        for (std::size_t i = 0; i < w.glyphs.size(); ++i) {
            const Placement& g = w.glyphs[i];
            const int cell = g.image * 37 % ((kAtlas / kGlyphW) * (kAtlas / kGlyphH));
            // The colour is the source and the atlas cell its mask, so coverage scales the colour
            // including its alpha. The colour index has to follow i % kColors, as in the device's
            // vertices.
            pixman_image_composite32(PIXMAN_OP_OVER, colors[i % kColors], atlasImage, screen, 0, 0,
                                     cell % (kAtlas / kGlyphW) * kGlyphW, cell / (kAtlas / kGlyphW) * kGlyphH,
                                     g.x, g.y, kGlyphW, kGlyphH);
        }
    }

    void TinyQuads() {
        for (const Placement& p : TheWork().tiny)
            pixman_image_composite32(PIXMAN_OP_OVER, spriteImages[0], nullptr, screen, p.image * 14 + 4,
                                     p.image * 9 + 30, 0, 0, p.x, p.y, 2, 2);
    }

    void FlatOverlay() {
        pixman_image_composite32(PIXMAN_OP_OVER, overlay, nullptr, screen, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    }

    // Destination pixel centres (x + 0.5) map to source positions (x + 0.5) * from / to,
    // in the source's own half-pixel-centred coordinates.
    void Scaled(pixman_op_t op, pixman_image_t* src, int fromW, int fromH, pixman_image_t* dst, int toW,
                int toH) {
        pixman_transform t;
        // Pixman's transform goes from target to source, hence from / to: for the stretch 1280 /
        // 1920 = 0.667, so the centre 0.5 of the first pixel reads the source at about 0.333. The
        // factors are rounded to 16.16 fixed point, one cause of the allowed difference.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(fromW) / toW),
                                    pixman_double_to_fixed(static_cast<double>(fromH) / toH));
        pixman_image_set_transform(src, &t);
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, toW, toH);
    }

    void Rotated() {
        for (const Placement& p : TheWork().turned) {
            pixman_image_t* src = turnedImages[p.image];
            // Screen to sprite, the inverse of SpriteView without its half-pixel shift:
            // pixman's pixel centres lie half a pixel further than the device's.
            const double c = std::cos(static_cast<double>(p.angle)) / p.scale;
            const double s = std::sin(static_cast<double>(p.angle)) / p.scale;
            const double cx = p.x + kSprite / 2.0, cy = p.y + kSprite / 2.0;
            pixman_f_transform f;
            pixman_f_transform_init_identity(&f);
            // The last column makes the screen centre (cx, cy) map to the sprite's centre (64,
            // 64).
            f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = kSprite / 2.0 - (c * cx + s * cy);
            f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = kSprite / 2.0 - (-s * cx + c * cy);
            pixman_transform t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            pixman_image_set_transform(src, &t);
            // Half the side of the box around the turned square: 64 * scale at angle 0, and about
            // 90.5 * scale at 45 degrees.
            const double half = kSprite / 2.0 * p.scale *
                                (std::fabs(std::cos(static_cast<double>(p.angle))) +
                                 std::fabs(std::sin(static_cast<double>(p.angle))));
            // Clipped to the screen, as a sprite near the left or top edge can reach past it. The
            // extra pixel at the right and bottom costs little and reads transparent texels.
            const int x0 = std::max(0, static_cast<int>(std::floor(cx - half)));
            const int y0 = std::max(0, static_cast<int>(std::floor(cy - half)));
            const int x1 = std::min(kWidth, static_cast<int>(std::ceil(cx + half)) + 1);
            const int y1 = std::min(kHeight, static_cast<int>(std::ceil(cy + half)) + 1);
            // The source position is the same x0, y0 as the target's, because the transform takes
            // screen coordinates; with 0, 0 the sprite would be shifted.
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, screen, x0, y0, 0, 0, x0, y0, x1 - x0,
                                     y1 - y0);
        }
    }
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}
#endif

// One pair: what each side does, where ours and the peer leave their pixels, and how
// far apart a channel may be: 0 (exact), or for bilinear filtering what pixman's 7-bit
// weights and 16.16 coordinates give at the pictures' sharpest edges (about 5 there; a
// placement off by a quarter pixel shows as 40 and more).
constexpr int kBilinear = 8;

// The targets and pixels are given as functions so that the list can be built before the device or
// the peer exists; both are made when the first check calls them.
struct Case {
    std::string name;
    std::function<void(Ours&)> ours;
    std::function<void()> peer;
    std::function<IDirect3DSurface9*(Ours&)> ourTarget;
    std::function<const std::uint32_t*()> peerPixels;
    int tolerance;
    bool opaqueTarget; // compare colour only
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    auto screen = [](Ours& o) { return o.screen; };
    cases.push_back({"copy", [](Ours& o) { o.Copy(); },
                     [] {
                         // Static, so the timed runs copy into one buffer and do not allocate it
                         // each time. The check compares the back buffer with the source picture
                         // itself, which a right copy has to equal.
                         static std::vector<std::uint32_t> to(kWidth * kHeight);
                         std::memcpy(to.data(), TheWork().picture.data(), to.size() * 4);
                         benchmark::DoNotOptimize(to.data());
                     },
                     [](Ours& o) { return o.backBuffer; }, [] { return TheWork().picture.data(); }, 0, true});
#if BW_HAVE_PIXMAN
    auto peerScreen = [] { return static_cast<const std::uint32_t*>(ThePeer().screenBits.data()); };
    cases.push_back({"sprites", [](Ours& o) { o.Over(TheWork().placed, o.sprites, kSprite); },
                     [] { ThePeer().Over(TheWork().placed, ThePeer().spriteImages, kSprite); }, screen,
                     peerScreen, 0, false});
    cases.push_back({"small_sprites", [](Ours& o) { o.Over(TheWork().smallPlaced, o.small, kSmall); },
                     [] { ThePeer().Over(TheWork().smallPlaced, ThePeer().smallImages, kSmall); }, screen,
                     peerScreen, 0, false});
    cases.push_back(
        {"glyphs", [](Ours& o) { o.Glyphs(); }, [] { ThePeer().Glyphs(); }, screen, peerScreen, 0, false});
    cases.push_back({"tiny_quads", [](Ours& o) { o.TinyQuads(); }, [] { ThePeer().TinyQuads(); }, screen,
                     peerScreen, 0, false});
    cases.push_back({"additive",
                     [](Ours& o) {
                         // Sprites sets neither target nor blending, so both are set here; ONE and
                         // ONE add with saturation, as PIXMAN_OP_ADD does.
                         o.Target(o.screen, kWidth, kHeight);
                         o.Blend(D3DBLEND_ONE, D3DBLEND_ONE);
                         o.Sprites(TheWork().placed, o.sprites, kSprite);
                     },
                     [] { ThePeer().Additive(); }, screen, peerScreen, 0, false});
    // The same 0xC0 in all four channels serves as vertex colour on one side and as mask on the
    // other, which fades a premultiplied sprite evenly.
    cases.push_back(
        {"modulated", [](Ours& o) { o.Over(TheWork().placed, o.sprites, kSprite, Work::kFade); },
         [] { ThePeer().Over(TheWork().placed, ThePeer().spriteImages, kSprite, ThePeer().fade); }, screen,
         peerScreen, 0, false});
    cases.push_back({"flat_overlay", [](Ours& o) { o.FlatOverlay(); }, [] { ThePeer().FlatOverlay(); },
                     screen, peerScreen, 0, false});
    cases.push_back(
        {"stretch", [](Ours& o) { o.Stretch(); },
         [] {
             Peer& p = ThePeer();
             p.Scaled(PIXMAN_OP_SRC, p.pictureImage, kWidth, kHeight, p.wide, kWideWidth, kWideHeight);
         },
         [](Ours& o) { return o.wide; },
         [] { return static_cast<const std::uint32_t*>(ThePeer().wideBits.data()); }, kBilinear, true});
    cases.push_back({"backdrop_stretch", [](Ours& o) { o.BackdropStretch(); },
                     [] {
                         Peer& p = ThePeer();
                         p.Scaled(PIXMAN_OP_OVER, p.backdropImage, kBackdropW, kBackdropH, p.screen, kWidth,
                                  kHeight);
                     },
                     screen, peerScreen, kBilinear, false});
    cases.push_back({"rotated", [](Ours& o) { o.Rotated(); }, [] { ThePeer().Rotated(); }, screen, peerScreen,
                     kBilinear, false});
#endif
    return cases;
}

// Both sides from the same starting pixels, once; false (with the first difference
// printed) when they differ by more than the case allows.
bool Check(const Case& c) {
    // Draws a case three times: on one device thread, by the peer, and on the device's default
    // threads. The one-thread result is compared with both others.
    Ours& o = TheOurs();
    Work& w = TheWork();
    D3D9SetRenderThreads(1);
    WriteSurface(o.screen, w.background);
#if BW_HAVE_PIXMAN
    // The pixels are copied into the existing storage, since the pixman image keeps pointing at
    // it.
    std::copy(w.background.begin(), w.background.end(), ThePeer().screenBits.begin());
#endif
    c.ours(o);
    c.peer();
    // Read before the threaded run below, which draws into the same target.
    const std::vector<std::uint32_t> ours = ReadSurface(c.ourTarget(o));
    const std::uint32_t* peer = c.peerPixels();
    // Our threads make the same pixels as one thread.
    WriteSurface(o.screen, w.background);
    D3D9SetRenderThreads(0);
    c.ours(o);
    const std::vector<std::uint32_t> threaded = ReadSurface(c.ourTarget(o));
    D3D9SetRenderThreads(1);
    // Just for the printed coordinates: the stretch is the one case whose target is 1920 wide,
    // recognised by its pixel count.
    const int width = ours.size() == static_cast<std::size_t>(kWideWidth) * kWideHeight ? kWideWidth : kWidth;
    // Where the target has no alpha the top byte means nothing, so the mask leaves it out of the
    // comparison with the peer.
    const std::uint32_t mask = c.opaqueTarget ? 0x00FFFFFFu : 0xFFFFFFFFu;
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        int diff = 0;
        // Channels are compared one by one, as a difference of the whole words would weigh the
        // high bytes more than the low ones.
        for (int shift = 0; shift < 32; shift += 8)
            if ((mask >> shift) & 0xFF)
                diff = std::max(diff, std::abs(static_cast<int>((ours[i] >> shift) & 0xFF) -
                                               static_cast<int>((peer[i] >> shift) & 0xFF)));
        worst = std::max(worst, diff);
        // The tolerance applies to the peer alone; the threaded result has to equal the one-thread
        // result bit for bit.
        if (diff > c.tolerance || threaded[i] != ours[i]) {
            std::fprintf(stderr,
                         "PIXEL CHECK FAILED: %s at (%d, %d): ours %08X, peer %08X, ours threaded %08X "
                         "(allowed difference %d)\n",
                         c.name.c_str(), static_cast<int>(i % width), static_cast<int>(i / width), ours[i],
                         peer[i], threaded[i], c.tolerance);
            return false;
        }
    }
    std::fprintf(stderr, "pixel check %s: largest difference %d\n", c.name.c_str(), worst);
    return true;
}

// The device queues draws until something needs their pixels: reading the target back
// (read-only, so nothing else is done to it) makes them.
void Finish(IDirect3DSurface9* target) {
    D3DLOCKED_RECT locked;
    target->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    target->UnlockRect();
}

// Used for three names: the plain ours runs (one thread), the _mt ours runs (0, the default
// threads) and the _mt peer runs (one thread again). The screen is not reset between iterations,
// so blended cases draw on what the last one left, as the peer's do.
void RunOurs(benchmark::State& state, const Case* c, int threads) {
    D3D9SetRenderThreads(threads);
    Ours& o = TheOurs();
    IDirect3DSurface9* target = c->ourTarget(o);
    for (auto _ : state) {
        c->ours(o);
        // Part of the timed loop on purpose: without it the loop would time queuing the draws
        // rather than making the pixels.
        Finish(target);
        benchmark::ClobberMemory();
    }
    D3D9SetRenderThreads(1);
}

void RunPeer(benchmark::State& state, const Case* c) {
    for (auto _ : state) {
        c->peer();
        benchmark::ClobberMemory();
    }
}

// ---- overlay_shader: a full-screen 1280 x 720 overlay draw through the compiled
// "overlay.hlsl" of the sample content, as the overlay draw mode makes it (blending off,
// the image on stage 0, a copy of the backdrop on stage 1), against the same composite
// written directly in C++ over the same pixels. Single-threaded both. ----

struct Vertex2 {
    // 32 bytes, matching the vertex format with two pairs of texture coordinates that Draw
    // selects.
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

// Returns an empty text when the file cannot be opened.
std::string ReadSource(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A premultiplied image of soft colours and alphas, and an opaque backdrop.
std::uint32_t OverlayImagePixel(int x, int y) {
    // Alpha runs from 96 to 255. The colours are scaled by it, so no channel exceeds alpha and the
    // pixel is validly premultiplied.
    const std::uint32_t a = 96 + static_cast<std::uint32_t>((x * 3 + y) % 160);
    const std::uint32_t r = (static_cast<std::uint32_t>(x) * 255 / kWidth) * a / 255;
    const std::uint32_t g = (static_cast<std::uint32_t>(y) * 255 / kHeight) * a / 255;
    const std::uint32_t b = static_cast<std::uint32_t>((x + y) & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

std::uint32_t OverlayBackdropPixel(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((y * 255 / kHeight) << 16) |
           static_cast<std::uint32_t>(((x + 2 * y) & 0xFF) << 8) |
           static_cast<std::uint32_t>(x * 255 / kWidth);
}

// Holds the images twice, as textures for the device and as vectors for the C++ composite, so both
// work on equal pixels. It borrows the shared device.
struct OverlayScene {
    IDirect3DTexture9* image = nullptr;
    IDirect3DTexture9* backdrop = nullptr;
    IDirect3DTexture9* targetTexture = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    std::vector<std::uint32_t> imagePixels, backdropPixels;

    OverlayScene() {
        IDirect3DDevice9* device = TheOurs().device;
        imagePixels.resize(kWidth * kHeight);
        backdropPixels.resize(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                imagePixels[y * kWidth + x] = OverlayImagePixel(x, y);
                backdropPixels[y * kWidth + x] = OverlayBackdropPixel(x, y);
            }
        image = MakeTexture(device, kWidth, kHeight, imagePixels);
        backdrop = MakeTexture(device, kWidth, kHeight, backdropPixels);
        device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              &targetTexture, nullptr);
        targetTexture->GetSurfaceLevel(0, &target);
        const std::string source = ReadSource(BW_SOURCE_DIR "/content/data/properties/overlay.hlsl");
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // The shader is created from the buffer just when the compilation succeeded, as the ||
        // stops at the first failure. Either failure ends the program.
        if (D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "PS",
                              "ps_2_0", 0, &code, &errors, nullptr) != D3D_OK ||
            device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader) != D3D_OK)
            std::abort();
        code->Release();
    }

    void Draw() {
        Ours& ours = TheOurs();
        IDirect3DDevice9* device = ours.device;
        ours.Target(target, kWidth, kHeight);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        device->SetTexture(0, image);
        device->SetTexture(1, backdrop);
        device->SetPixelShader(shader);
        const float x = -0.5f, y = -0.5f, w = kWidth, h = kHeight;
        const Vertex2 v[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0, 0, 0},
                              {x, y + h, 0, 0xFFFFFFFF, 0, 1, 0, 1},
                              {x + w, y, 0, 0xFFFFFFFF, 1, 0, 1, 0},
                              {x + w, y + h, 0, 0xFFFFFFFF, 1, 1, 1, 1}};
        device->BeginScene();
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex2));
        device->EndScene();
        // Other cases may run between two repetitions and rely on fixed-function drawing with the
        // one-texture Vertex, so the shader, the second texture and the vertex format are put
        // back. Target and blending are not, as the cases set those themselves.
        device->SetPixelShader(nullptr);
        device->SetTexture(0, nullptr);
        device->SetTexture(1, nullptr);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }
};

OverlayScene& TheOverlayScene() {
    static OverlayScene scene;
    return scene;
}

inline float OverlayRule(float s, float d) {
    // The backdrop d chooses the branch: with s = 0.8, d = 0.25 gives 0.4 (darker than s) and d =
    // 0.75 gives 0.9. At d = 0.5 both formulas give s, so there is no step between them.
    return d < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
}

inline std::uint32_t PackUnit(float v) {
    // The clamp guards against rounding just outside 0 to 1, and the added 0.5 rounds to the
    // nearest byte: 0.5 becomes 128.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The composite of "overlay.hlsl" per pixel, in floats, straight from the two images.
void OverlayPeer(benchmark::State& state) {
    // A change to the shader's formula has to be repeated in this loop by hand, or the two sides
    // would time different work.
    OverlayScene& scene = TheOverlayScene();
    std::vector<std::uint32_t> out(kWidth * kHeight);
    for (auto _ : state) {
        const std::uint32_t* image = scene.imagePixels.data();
        const std::uint32_t* backdrop = scene.backdropPixels.data();
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const std::uint32_t s = image[i], d = backdrop[i];
            const float a = static_cast<float>(s >> 24) / 255.0f;
            const float da = static_cast<float>(d >> 24) / 255.0f;
            std::uint32_t pixel = PackUnit(a + da * (1 - a)) << 24;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const float sc = static_cast<float>((s >> shift) & 0xFF) / 255.0f;
                const float dc = static_cast<float>((d >> shift) & 0xFF) / 255.0f;
                // The rule needs straight colour, so the premultiplied channel is divided by
                // alpha; a fully transparent pixel takes 0 instead of dividing by zero.
                const float straight = a > 0 ? sc / a : 0;
                // The backdrop shows through by 1 - a and the blended colour counts by a. For a =
                // 0 the backdrop's channel comes out unchanged.
                pixel |= PackUnit(dc * (1 - a) + a * OverlayRule(straight, dc)) << shift;
            }
            out[i] = pixel;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void OverlayOurs(benchmark::State& state) {
    D3D9SetRenderThreads(1);
    OverlayScene& scene = TheOverlayScene();
    for (auto _ : state) {
        scene.Draw();
        Finish(scene.target);
        benchmark::ClobberMemory();
    }
}

// The reporter --benchmark_format asks for, and at the end, on the error stream so that
// JSON on the output stays whole, each case's ratio ours / peer of the real time (the
// median when repeated).
class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : mDisplay(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }

    // Passes the runs on first, then keeps the times by benchmark name for Finalize. Failed runs
    // are left out, and of the aggregates just the median is kept.
    void ReportRuns(const std::vector<Run>& runs) override {
        mDisplay->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            Time& t = mTimes[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") t.median = run.GetAdjustedRealTime();
            } else {
                t.sum += run.GetAdjustedRealTime();
                ++t.count;
            }
        }
    }

    void Finalize() override {
        mDisplay->Finalize();
        std::ostream& out = GetErrorStream();
        for (const auto& [name, time] : mTimes) {
            const std::size_t slash = name.rfind("/ours");
            // Accepts names that end in /ours, so each pair is printed once. For sprites_mt/ours
            // the base is sprites_mt, and the ratio tells how the default threads compare with one
            // thread.
            if (slash == std::string::npos || slash + 5 != name.size()) continue;
            const std::string base = name.substr(0, slash);
            const auto peer = mTimes.find(base + "/peer");
            // The peer may not have run, for instance under a filter on the command line; a time
            // of zero is skipped as it cannot divide.
            if (peer == mTimes.end() || peer->second.Value() <= 0) continue;
            out << "ratio " << base << ": ours / peer = " << time.Value() / peer->second.Value() << "\n";
        }
    }

private:
    struct Time {
        double sum = 0;
        int count = 0;
        double median = -1;
        // A median of -1 means that none was reported, as with a single repetition; the mean of
        // the plain runs then stands in, or 0 when there were none.
        double Value() const { return median >= 0 ? median : (count ? sum / count : 0); }
    };
    std::unique_ptr<benchmark::BenchmarkReporter> mDisplay;
    std::map<std::string, Time> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Repeated and interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        // Compares the start of the argument, so --benchmark_repetitions=3 counts as given
        // whatever its value.
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    // Writable arrays, as argument lists hold char*, and static, so that the pointers stay valid
    // after the library has read them.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.1";
    static char onlyAggregates[] = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_min_time")) args.push_back(minTime);
    if (!given("--benchmark_report_aggregates_only")) args.push_back(onlyAggregates);
    int count = static_cast<int>(args.size());
    // Added after the count is taken: it is the null pointer that ends an argv and not an
    // argument.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // Static because the registered benchmarks keep pointers to its elements until they have run;
    // the vector must not change after registration.
    static const std::vector<Case> cases = Cases();
    bool same = true;
    for (const Case& c : cases)
        same = Check(c) && same;
    if (!same) {
        std::fprintf(stderr, "the device and its peer disagree: no timings\n");
        return 1;
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((c.name + "/ours").c_str(), RunOurs, &c, 1)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c.name + "/peer").c_str(), RunPeer, &c)->Unit(benchmark::kMicrosecond);
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((c.name + "_mt/ours").c_str(), RunOurs, &c, 0)
            ->Unit(benchmark::kMicrosecond);
        // The peer here is the device itself on one thread, not pixman, so these pairs measure the
        // gain from threading.
        benchmark::RegisterBenchmark((c.name + "_mt/peer").c_str(), RunOurs, &c, 1)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("overlay_shader/ours", OverlayOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("overlay_shader/peer", OverlayPeer)->Unit(benchmark::kMicrosecond);
    // Created after Initialize, because the reporter it wraps depends on the output format read
    // from the command line.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
