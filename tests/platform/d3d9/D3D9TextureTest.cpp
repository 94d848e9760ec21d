// Texturing: exact copies, bilinear weights, addressing, the stages, perspective.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// As a vertex colour it leaves texels unchanged when a stage modulates.
constexpr DWORD kWhite = 0xFFFFFFFFu;

// A linear congruential sequence: the same seed gives the same pixels, and the unsigned arithmetic
// wraps by definition. Alpha is noise too, so tests that expect the raw texels back turn blending
// off.
Pixels Noise(int count, std::uint32_t seed) {
    Pixels p(static_cast<std::size_t>(count));
    for (auto& v : p) {
        seed = seed * 1664525u + 1013904223u;
        v = seed;
    }
    return p;
}

// (a + b + 1) >> 1 per channel.
std::uint32_t Average(std::uint32_t a, std::uint32_t b) {
    // Working channel by channel keeps a carry from spilling into the next one. The added 1 rounds
    // halves up: 0xFF and 0x00 give 0x80.
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF) + 1) >> 1) << s;
    return out;
}

// The projection the renderer gives a w x h target: off-centre perspective after a shift
// that puts the target's pixels at depth 2w, one unit per pixel.
D3DMATRIX RendererProjection(float w, float h) {
    // For a 16 x 16 target _11 is 4, _22 is -4 and the depth is 32. Then x = 0 shifts to -8, is
    // scaled to -32 and divides to -1, and x = 16 gives 1. The top is +1 because t lies below b,
    // which makes _22 negative.
    const float l = -0.25f, r = 0.25f, b = 0.25f * h / w, t = -0.25f * h / w, zn = 1.0f, zf = 100 * w;
    D3DMATRIX p{};
    p._11 = 2 * zn / (r - l);
    p._22 = 2 * zn / (t - b);
    // The frustum is symmetric, so both off-centre terms come out as zero.
    p._31 = (l + r) / (l - r);
    p._32 = (t + b) / (b - t);
    p._33 = zf / (zf - zn);
    p._34 = 1;
    p._43 = zn * zf / (zn - zf);
    D3DMATRIX shift{};
    shift._11 = shift._22 = shift._33 = shift._44 = 1;
    shift._41 = -w / 2;
    shift._42 = -h / 2;
    shift._43 = 2 * w;
    D3DMATRIX m{};
    // Vectors are rows, so shift * p moves a point first and projects it second. The sum
    // accumulates into m, which must start zeroed.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m.m[i][j] += shift.m[i][k] * p.m[k][j];
    return m;
}

class D3D9Texturing : public D3D9TestDevice {
protected:
    void SetUp() override {
        D3D9TestDevice::SetUp();
        // Region assumes this width of 16 when it indexes rows, so the two must change together.
        mTarget = MakeTarget(16, 16);
        Use2D(mTarget);
    }
    void TearDown() override {
        // The textures are unbound and the target released while the device still exists, since
        // the base TearDown releases it.
        mDevice->SetTexture(0, nullptr);
        mDevice->SetTexture(1, nullptr);
        mTarget->Release();
        D3D9TestDevice::TearDown();
    }
    // The texels of a w x h texture drawn at (x, y), as the renderer places them.
    void Blit(IDirect3DTexture9* t, int w, int h, float x, float y, DWORD color = kWhite) {
        // The texture stays bound afterwards, until a test or TearDown replaces it.
        mDevice->SetTexture(0, t);
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad starts half a pixel
        // earlier. With w = 7 and x = 3 it spans 2.5 to 9.5, and pixel 3 samples u = 0.5 / 7, the
        // centre of texel 0, where a bilinear filter returns the texel itself.
        DrawQuad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, color);
    }
    // Pixels (x, y)-(x + w, y + h) of the target.
    Pixels Region(int x, int y, int w, int h) {
        // The rectangle must lie inside the target, as the indices are not checked.
        const Pixels all = Read(mTarget);
        Pixels out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                out.push_back(all[j * 16 + i]);
        return out;
    }
    IDirect3DSurface9* mTarget = nullptr;
};

TEST_F(D3D9Texturing, CopiesAtIntegerPositionsAreExactWithBilinearFiltering) {
    const Pixels texels = Noise(7 * 5, 1);
    IDirect3DTexture9* t = MakeTexture(7, 5, texels);
    // The noise has varying alpha, so blending would change the texels being compared.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Blit(t, 7, 5, 3, 2);
    EXPECT_EQ(Region(3, 2, 7, 5), texels);
    const Pixels all = Read(mTarget);
    // The neighbours left of and above the first pixel, and the one diagonally past the last, (3 +
    // 7, 2 + 5), must stay untouched.
    EXPECT_EQ(all[2 * 16 + 2], 0u);
    EXPECT_EQ(all[1 * 16 + 3], 0u);
    EXPECT_EQ(all[7 * 16 + 10], 0u);

    // The same through the renderer's perspective projection, the quad split into two
    // separate triangles so that the triangle path is taken too.
    mDevice->ColorFill(mTarget, nullptr, 0);
    const D3DMATRIX projection = RendererProjection(16, 16);
    mDevice->SetTransform(D3DTS_PROJECTION, &projection);
    // The quad starts at (4.5, 7.5), half a pixel before pixel (5, 8), which is where Region reads
    // below.
    const float x0 = 4.5f, y0 = 7.5f, x1 = x0 + 7, y1 = y0 + 5;
    Draw(D3DPT_TRIANGLELIST,
         {{x0, y0, 0, kWhite, 0, 0}, {x0, y1, 0, kWhite, 0, 1}, {x1, y0, 0, kWhite, 1, 0}}, 1);
    // The second triangle shares the diagonal with the first. A pixel missed along it would still
    // hold the 0 of the fill and fail the comparison.
    Draw(D3DPT_TRIANGLELIST,
         {{x1, y0, 0, kWhite, 1, 0}, {x0, y1, 0, kWhite, 0, 1}, {x1, y1, 0, kWhite, 1, 1}}, 1);
    EXPECT_EQ(Region(5, 8, 7, 5), texels);
    t->Release();
}

TEST_F(D3D9Texturing, HalfTexelOffsetsAverageNeighbours) {
    const Pixels texels = Noise(4 * 3, 7);
    IDirect3DTexture9* t = MakeTexture(4, 3, texels);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Blit(t, 4, 3, 2.5f, 1); // half a pixel right: pixel 3 sits between texels 0 and 1
    // The quad spans 2.0 to 6.0, so its edges fall on pixel centres. Pixel 2 on the left edge is
    // drawn and samples position -0.5, clamped to texel 0, while pixel 6 on the right edge belongs
    // to the outside and stays 0.
    const Pixels row = Region(2, 1, 5, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(row[j * 5], texels[j * 4]) << "clamped at the left edge";
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(row[j * 5 + i], Average(texels[j * 4 + i - 1], texels[j * 4 + i]));
        EXPECT_EQ(row[j * 5 + 4], 0u);
    }
    mDevice->ColorFill(mTarget, nullptr, 0);
    Blit(t, 4, 3, 2.5f, 1.5f);
    // Only pixels with four real neighbours are read: the first row and column of the quad are
    // left out because they clamp.
    const Pixels both = Region(3, 2, 3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            // The order matters because each average rounds up. With 0, 0 in the upper row and 1,
            // 3 in the lower, averaging the two rows first gives 1 and 2, then 2, whereas
            // averaging along each row first gives 0 and 2, then 1.
            const std::uint32_t* r0 = &texels[j * 4 + i];
            const std::uint32_t* r1 = &texels[(j + 1) * 4 + i];
            // Rows first, then columns.
            EXPECT_EQ(both[j * 3 + i], Average(Average(r0[0], r1[0]), Average(r0[1], r1[1])));
        }
    t->Release();
}

TEST_F(D3D9Texturing, MagnificationFiltersAndAddressing) {
    IDirect3DTexture9* t = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, t);
    // Pixel 1 samples texel position 0.25 and pixel 2 position 0.75, so they get a quarter and
    // three quarters of white, 0x40 and 0xBF. Pixels 0 and 3 lie beyond the outer texel centres
    // and clamp.
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, kWhite); // two times wider
    EXPECT_EQ(Region(0, 0, 4, 1), (Pixels{0xFF000000u, 0xFF404040u, 0xFFBFBFBFu, 0xFFFFFFFFu}));
    // Changing the magnification filter is enough, since the quad enlarges the texture.
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, kWhite);
    EXPECT_EQ(Region(0, 0, 4, 1), (Pixels{0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    // Coordinates from -1 to 1: wrap repeats the texture, clamp stretches its edges.
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    // The four pixels sample u = -0.75, -0.25, 0.25 and 0.75, still with point filtering. Wrapping
    // turns these into texels 0, 1, 0, 1; clamping sends both negative ones to texel 0 and gives
    // 0, 0, 0, 1.
    DrawQuad(-0.5f, 0.5f, 3.5f, 1.5f, kWhite, -1, 0, 1, 1);
    EXPECT_EQ(Region(0, 1, 4, 1), (Pixels{0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}));
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    DrawQuad(-0.5f, 1.5f, 3.5f, 2.5f, kWhite, -1, 0, 1, 1);
    EXPECT_EQ(Region(0, 2, 4, 1), (Pixels{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu}));
    t->Release();
}

TEST_F(D3D9Texturing, StagesModulateAndAMissingTextureReadsWhite) {
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The edges lie on pixel centres, and the left and top ones count as inside, so x from 0 to 6
    // covers pixels 0 to 5. Stage 1 modulates with a missing texture as well, which must also
    // leave the colour alone.
    DrawQuad(0, 0, 6, 1, 0x80402010u); // no texture: the vertex colour
    EXPECT_EQ(Region(0, 0, 6, 1), Pixels(6, 0x80402010u));
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    DrawQuad(0, 1, 6, 2, 0x80402010u); // selecting the missing texture: white
    EXPECT_EQ(Region(0, 1, 6, 1), Pixels(6, kWhite));
    // Later draws in this test need modulation again.
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    IDirect3DTexture9* t = MakeTexture(9, 1, Pixels(9, 0xFF8040C0u));
    Blit(t, 9, 1, 0, 2, 0x80FF8000u);
    // Each channel is the product over 255: green is 0x40 * 0x80 / 0xFF, about 0x20, blue is
    // multiplied by 0, and alpha 0xFF * 0x80 gives 0x80.
    EXPECT_EQ(Region(0, 2, 9, 1), Pixels(9, 0x80802000u));

    // A second texture on stage 1 multiplies what stage 0 gave.
    IDirect3DTexture9* second = MakeTexture(9, 1, Pixels(9, 0x80FF8080u));
    mDevice->SetTexture(0, t);
    mDevice->SetTexture(1, second);
    // TestVertex2 carries two coordinate pairs, so the vertex format must change with it. Draw
    // takes only TestVertex, hence the direct call below.
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
    const TestVertex2 v[] = {{-0.5f, 2.5f, 0, kWhite, 0, 0, 0, 0},
                             {-0.5f, 3.5f, 0, kWhite, 0, 1, 0, 1},
                             {8.5f, 2.5f, 0, kWhite, 1, 0, 1, 0},
                             {8.5f, 3.5f, 0, kWhite, 1, 1, 1, 1}};
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TestVertex2)), D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    // Blue is 0xC0 * 0x80 / 0xFF, about 0x60, and green 0x40 * 0x80 / 0xFF, about 0x20. Alpha 0x80
    // comes from the second texture alone, as stage 0 gives 0xFF.
    EXPECT_EQ(Region(0, 3, 9, 1), Pixels(9, 0x80802060u));
    t->Release();
    second->Release();
}

TEST_F(D3D9Texturing, BatchedQuadsOfOneTextureAreCopies) {
    // The renderer's batches: indexed triangle lists, four vertices and six indices a quad.
    const Pixels texels = Noise(16 * 16, 3);
    IDirect3DTexture9* t = MakeTexture(16, 16, texels);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, t);
    std::vector<TestVertex> v;
    std::vector<std::uint16_t> indices;
    // Sixteen quads of 4 x 4 pixels tile the target in reading order: quad 5 starts at (4, 4).
    for (int q = 0; q < 16; ++q) {
        const float x = static_cast<float>(q % 4 * 4), y = static_cast<float>(q / 4 * 4);
        const auto base = static_cast<std::uint16_t>(v.size());
        for (int k = 0; k < 4; ++k) {
            // Corners go top left, bottom left, top right, bottom right, the order the six indices
            // below expect: 0, 1, 2 and 2, 1, 3 turn the same way round.
            const float dx = k >= 2 ? 4.0f : 0.0f, dy = k % 2 ? 4.0f : 0.0f;
            v.push_back({x + dx - 0.5f, y + dy - 0.5f, 0, kWhite, (x + dx) / 16, (y + dy) / 16});
        }
        for (int i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // Sixteen quads of two triangles make the 32 primitives, which use the 96 indices.
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(v.size()), 32,
                                              indices.data(), D3DFMT_INDEX16, v.data(), sizeof(TestVertex)),
              D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    // The tiles cover the whole target, so a gap or a shifted texel on an inner edge shows up as a
    // difference.
    EXPECT_EQ(Read(mTarget), texels);
    t->Release();
}

// Quads that show texels one to one blend rows of texels straight from the texture, the
// smallest of them pixel by pixel: the same texels a texture further on reaches through
// wrapping, which the sampling path draws, give the same pixels. Clear, opaque and
// translucent texels, tinted and not.
TEST_F(D3D9Texturing, TheSmallestQuadsOfTexelsBlendAsSampledOnes) {
    Pixels texels = Noise(16, 5);
    // By index modulo three: noise made opaque, fully clear, and noise with its own alpha. With
    // four texels to a row, the kinds shift from row to row, so a row of texels mixes them.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = i % 3 == 0 ? texels[i] | 0xFF000000u : i % 3 == 1 ? 0 : texels[i];
    IDirect3DTexture9* t = MakeTexture(4, 4, texels);
    mDevice->SetTexture(0, t);
    // Wrapping is needed for the second way, whose coordinates run one whole texture further, from
    // 1 to 2 instead of 0 to 1.
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    struct Quad {
        int x, y, w, h, tx, ty; // target place, size, first texel
    };
    // In each entry the first texel plus the size stays within 4, so the first way does not wrap.
    // The quads do not overlap, so each blends over the plain background.
    const Quad quads[] = {{1, 1, 1, 1, 0, 0},  {3, 2, 2, 1, 1, 3}, {6, 1, 1, 2, 3, 1},  {9, 3, 2, 2, 2, 2},
                          {12, 6, 3, 3, 1, 0}, {2, 9, 2, 2, 0, 1}, {5, 12, 2, 2, 2, 0}, {14, 14, 2, 2, 1, 1}};
    for (const DWORD color : {kWhite, 0xC0806040u}) {
        Pixels ways[2];
        for (int way = 0; way < 2; ++way) { // texels at their place, then a texture further on
            mDevice->ColorFill(mTarget, nullptr, 0xFF306090u);
            // Quarters and a shift of 1 are exact in floats, so both ways name the same texel
            // positions and the pixels can be compared for equality.
            const float shift = static_cast<float>(way);
            for (const Quad& q : quads)
                DrawQuad(q.x - 0.5f, q.y - 0.5f, q.x + q.w - 0.5f, q.y + q.h - 0.5f, color,
                         q.tx / 4.0f + shift, q.ty / 4.0f + shift, (q.tx + q.w) / 4.0f + shift,
                         (q.ty + q.h) / 4.0f + shift);
            ways[way] = Read(mTarget);
        }
        EXPECT_EQ(ways[0], ways[1]) << std::hex << color;
        // Without this check, two runs that both drew nothing would pass as equal. 256 is the 16 x
        // 16 target.
        EXPECT_NE(ways[0], Pixels(256, 0xFF306090u)) << "something was drawn";
    }
    t->Release();
}

TEST_F(D3D9Texturing, GridsWithNormalsAreCopiesToo) {
    // The renderer's grid draws: vertices with a normal, (columns + 1) x (rows + 1) of
    // them, two triangles a cell.
    struct GridVertex {
        // The fields must follow the order of the vertex format set below: position, normal,
        // diffuse colour, coordinates.
        float x, y, z, nx, ny, nz;
        DWORD color;
        float u, v;
    };
    const Pixels texels = Noise(12 * 8, 5);
    IDirect3DTexture9* t = MakeTexture(12, 8, texels);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, t);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    const int columns = 3, rows = 2;
    std::vector<GridVertex> v;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            // Each cell is 12 / 3 by 8 / 2, so 4 x 4 pixels showing 4 x 4 texels. The inner
            // vertices fall on texel edges, and the picture stays one to one across cells.
            const float u = static_cast<float>(i) / columns, w = static_cast<float>(j) / rows;
            v.push_back({2 + 12 * u - 0.5f, 3 + 8 * w - 0.5f, 0, 0, 0, -1, kWhite, u, w});
        }
    std::vector<std::uint16_t> indices;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // m is the cell's top left vertex and m + columns + 1 the one below it: cell 0 uses 0,
            // 4, 1 and 4, 1, 5. These two triangles turn opposite ways round, so the draw depends
            // on Use2D having switched culling off.
            const int m = j * (columns + 1) + i;
            for (int k : {m, m + columns + 1, m + 1, m + columns + 1, m + 1, m + columns + 2})
                indices.push_back(static_cast<std::uint16_t>(k));
        }
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(v.size()),
                                              2 * columns * rows, indices.data(), D3DFMT_INDEX16, v.data(),
                                              sizeof(GridVertex)),
              D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    // Lighting is off in Use2D, so the normals must leave the colours alone.
    EXPECT_EQ(Region(2, 3, 12, 8), texels);
    t->Release();
}

TEST_F(D3D9Texturing, PerspectiveIsCorrectOnAQuadTurnedAboutY) {
    // A 2 x 2 quad turned 50 degrees about y, 3 units in front of a 90-degree camera. Each
    // texel column has its own colour; every pixel well inside a texel shows the column
    // that the pixel's ray meets.
    IDirect3DSurface9* target = MakeTarget(64, 64);
    Use2D(target);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Point sampling makes each pixel show one column's colour without mixing, whether the turned
    // quad enlarges or shrinks the texture there.
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // Column k has blue k * 16 + 8, from 0x08 to 0xF8, so a wrong column is visible as a wrong
    // value.
    Pixels columns(16);
    for (int k = 0; k < 16; ++k)
        columns[k] = 0xFF000000u | static_cast<std::uint32_t>(k * 16 + 8);
    IDirect3DTexture9* t = MakeTexture(16, 1, columns);
    mDevice->SetTexture(0, t);
    const double angle = 50.0 * 3.14159265358979323846 / 180.0;
    D3DMATRIX world{};
    // With row vectors, a point x of the quad goes to x * cos in width and 3 - x * sin in depth.
    // The right edge comes nearer, at about 2.23, and the left edge recedes to about 3.77.
    world._11 = static_cast<float>(std::cos(angle));
    world._13 = static_cast<float>(-std::sin(angle));
    world._22 = 1;
    world._31 = static_cast<float>(std::sin(angle));
    world._33 = static_cast<float>(std::cos(angle));
    world._43 = 3;
    world._44 = 1;
    mDevice->SetTransform(D3DTS_WORLD, &world);
    D3DMATRIX proj{};
    // Ones on the diagonal give the 90-degree view. The other terms place the near plane at 1 and
    // the far plane at 100.
    proj._11 = proj._22 = 1;
    proj._33 = 100.0f / 99.0f;
    proj._34 = 1;
    proj._43 = -100.0f / 99.0f;
    mDevice->SetTransform(D3DTS_PROJECTION, &proj);
    // This camera has y pointing up, so the quad's first y is 1 and v = 0 lies at the top.
    DrawQuad(-1, 1, 1, -1, kWhite, 0, 0, 1, 1);
    const Pixels out = Read(target);
    int checked = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double nx = i / 32.0 - 1, ny = 1 - j / 32.0;
            // Solves the projection backwards. From nx = x * cos / depth and depth = 3 - x * sin
            // follows depth = 3 / (1 + nx * tan), and then x and y on the quad. At nx = 0 this
            // gives depth 3 and x = 0, the middle of the quad.
            const double depth = 3 / (1 + nx * std::tan(angle));
            const double x = depth * nx / std::cos(angle), y = depth * ny;
            const double u = (x + 1) / 2 * 16;
            // Pixels within 0.02 of the quad's edge are not judged, because rounding may put them
            // on either side. Beyond that band they must be empty.
            if (std::fabs(x) > 0.98 || std::fabs(y) > 0.98) {
                if (std::fabs(x) > 1.02 || std::fabs(y) > 1.02) {
                    EXPECT_EQ(out[j * 64 + i], 0u) << i << ", " << j;
                }
                continue;
            }
            // Close to a texel boundary, float rounding may pick either column. For the pixels
            // that remain, x within 0.98 keeps u between 0.16 and 15.84, so the index stays within
            // the 16 columns.
            if (std::fabs(u - std::round(u)) < 0.01) continue;
            EXPECT_EQ(out[j * 64 + i], columns[static_cast<int>(u)]) << i << ", " << j;
            ++checked;
        }
    // Guards against the skips above leaving almost nothing compared.
    EXPECT_GT(checked, 250);
    target->Release();
    t->Release();
}

TEST_F(D3D9Texturing, PixelsDoNotDependOnTheNumberOfThreads) {
    IDirect3DSurface9* target = MakeTarget(300, 200);
    IDirect3DTexture9* t = MakeTexture(128, 128, Noise(128 * 128, 11));
    // Sets up target, background, texture and view afresh, so the runs differ in the thread count
    // alone.
    auto draw = [&](int threads) {
        D3D9SetRenderThreads(threads);
        Use2D(target);
        mDevice->ColorFill(target, nullptr, 0xFF102030u);
        mDevice->SetTexture(0, t);
        D3DMATRIX view{}; // rotated by 30 degrees, scaled by 1.7, moved
        const float c = 1.7f * std::cos(0.5236f), s = 1.7f * std::sin(0.5236f);
        view._11 = c, view._12 = s, view._21 = -s, view._22 = c, view._33 = 1, view._44 = 1;
        view._41 = 120, view._42 = -20;
        mDevice->SetTransform(D3DTS_VIEW, &view);
        DrawQuad(-0.5f, -0.5f, 127.5f, 127.5f, 0xC0C0C0C0u);
        // Use2D does not reset the view, so the rotation would carry over into the next drawing.
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1;
        mDevice->SetTransform(D3DTS_VIEW, &identity);
        mDevice->SetTexture(0, nullptr);
        return Read(target);
    };
    // The one-thread image is the reference. Three is tried besides four because the 200 rows do
    // not divide evenly by it.
    const Pixels one = draw(1);
    EXPECT_EQ(draw(4), one);
    EXPECT_EQ(draw(3), one);
    t->Release();
    target->Release();
}

TEST_F(D3D9Texturing, TurnedSpritesGiveTheSamePixelsOnEveryLoopWidth) {
    // Turned, scaled, tinted sprites, partly off the target, clamped and wrapped, over,
    // added and copied: the widest loops queue each triangle's spans together, the others
    // take them one by one.
    IDirect3DSurface9* target = MakeTarget(120, 90);
    Pixels texels = Noise(64 * 64, 5);
    // Columns 0 to 8 and rows 51 to 63 become clear.
    for (std::size_t i = 0; i < texels.size(); ++i)
        if (i % 64 < 9 || i / 64 > 50) texels[i] = 0; // clear margins, which the blends skip
    IDirect3DTexture9* t = MakeTexture(64, 64, texels);
    auto draw = [&](D3D9Spans::Loops loops) {
        // UseLoops returns the loops in use before, which the end of the lambda puts back, so the
        // caller's choice survives each run.
        const D3D9Spans::Loops before = D3D9Spans::UseLoops(loops);
        Use2D(target);
        mDevice->ColorFill(target, nullptr, 0xFF102030u);
        mDevice->SetTexture(0, t);
        // Twelve sprites cover each pairing of blend (i modulo 3) and address mode with tint (i
        // modulo 4), since 3 and 4 share no factor.
        for (int i = 0; i < 12; ++i) {
            // The source factor is ONE from Use2D, so these destination factors give premultiplied
            // over, plain addition and a copy.
            const DWORD blends[] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO};
            mDevice->SetRenderState(D3DRS_DESTBLEND, blends[i % 3]);
            const DWORD address = i % 4 == 3 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
            mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            D3DMATRIX view{};
            // Angles advance by 0.9 radians and scales run from 0.45 to 1.55, so sprites are both
            // shrunk and enlarged at varied slopes.
            const float angle = 0.4f + 0.9f * static_cast<float>(i),
                        scale = 0.45f + 0.1f * static_cast<float>(i);
            const float c = scale * std::cos(angle), s = scale * std::sin(angle);
            view._11 = c, view._12 = s, view._21 = -s, view._22 = c, view._33 = 1, view._44 = 1;
            // The origins spread over -10 to 129 across and -5 to 94 down on a 120 x 90 target,
            // which pushes some sprites over its edges.
            view._41 = static_cast<float>(i * 37 % 140) - 10, view._42 = static_cast<float>(i * 23 % 100) - 5;
            mDevice->SetTransform(D3DTS_VIEW, &view);
            // Wrapped sprites run to u = 1.5 so that they really cross the texture's edge.
            DrawQuad(-0.5f, -0.5f, 63.5f, 63.5f, i % 2 ? kWhite : 0xC0A08060u, 0, 0, i % 4 == 3 ? 1.5f : 1.0f,
                     1);
        }
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1;
        mDevice->SetTransform(D3DTS_VIEW, &identity);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        mDevice->SetTexture(0, nullptr);
        const Pixels out = Read(target);
        D3D9Spans::UseLoops(before);
        return out;
    };
    // The narrowest loops give the reference image, and the wider ones must match it bit for bit.
    const Pixels narrow = draw(D3D9Spans::Loops::Sse2);
    EXPECT_EQ(draw(D3D9Spans::Loops::Avx2), narrow);
    EXPECT_EQ(draw(D3D9Spans::Loops::Avx512), narrow);
    t->Release();
    target->Release();
}

} // namespace

TEST_F(D3D9Texturing, TurnedSpritesReadTheirTextureAsItIsNow) {
    // The widest loops read a texture's texels as row pairs made on first use: a texture
    // rewritten through a lock, filled, or drawn into between two sprites of it must be
    // read anew, as the narrower loops read it.
    IDirect3DSurface9* target = MakeTarget(96, 96);
    // Render target usage in the default pool lets one texture be sampled, locked, filled and
    // drawn into.
    IDirect3DTexture9* t = MakeTexture(32, 32, Noise(32 * 32, 9), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DSurface9* level = nullptr;
    // The level is the texture's own storage, so writing, filling or drawing through it changes
    // what t shows.
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    auto sprite = [&](int i) {
        // Switches back to the large target, which matters after the step below that makes the
        // texture's level the render target.
        Use2D(target);
        mDevice->SetTexture(0, t);
        D3DMATRIX view{};
        const float angle = 0.7f + 1.3f * static_cast<float>(i), c = std::cos(angle), s = std::sin(angle);
        view._11 = c, view._12 = s, view._21 = -s, view._22 = c, view._33 = 1, view._44 = 1;
        view._41 = static_cast<float>(20 + i * 19 % 50), view._42 = static_cast<float>(15 + i * 29 % 55);
        mDevice->SetTransform(D3DTS_VIEW, &view);
        DrawQuad(-0.5f, -0.5f, 31.5f, 31.5f, i % 2 ? kWhite : 0xC0A08060u);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1;
        mDevice->SetTransform(D3DTS_VIEW, &identity);
        // Unbound here so that the texture is not still bound for sampling when its level is
        // changed or drawn into.
        mDevice->SetTexture(0, nullptr);
    };
    auto draw = [&](D3D9Spans::Loops loops) {
        const D3D9Spans::Loops before = D3D9Spans::UseLoops(loops);
        // An earlier run leaves the texture filled and drawn over, so each run starts by writing
        // the first noise again.
        Write(level, Noise(32 * 32, 9));
        mDevice->ColorFill(target, nullptr, 0xFF102030u);
        sprite(0);
        Write(level, Noise(32 * 32, 10));
        sprite(1);
        const RECT part{4, 4, 20, 24};
        // A fill of 16 x 20 texels leaves the rest as noise, so the next sprite must show both new
        // and kept texels.
        mDevice->ColorFill(level, &part, 0x80402010u);
        sprite(2);
        // Drawn into, with a colour over part of it.
        Use2D(level);
        // No texture is bound after Use2D, so this blends the plain vertex colour over columns 8
        // to 29 and rows 2 to 27 of the level.
        DrawQuad(8.0f, 2.0f, 30.0f, 28.0f, 0x60306090u);
        sprite(3);
        const Pixels out = Read(target);
        D3D9Spans::UseLoops(before);
        return out;
    };
    const Pixels narrow = draw(D3D9Spans::Loops::Sse2);
    // If a stale copy of the texels were used after one of the changes, that sprite would differ
    // from the reference.
    EXPECT_EQ(draw(D3D9Spans::Loops::Avx512), narrow);
    level->Release();
    t->Release();
    target->Release();
}
