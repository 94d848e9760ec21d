// Coverage: the fill rule, culling, clipping, lines and bad draw calls.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr DWORD kOne = 0x01010101u; // added once per covered pixel

class D3D9Raster : public D3D9TestDevice {
protected:
    void SetUp() override {
        D3D9TestDevice::SetUp();
        mTarget = MakeTarget(16, 16);
        Use2D(mTarget);
        Additive();
    }
    void TearDown() override {
        mTarget->Release();
        D3D9TestDevice::TearDown();
    }
    void Additive() {
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    // Counts per pixel (the low byte), row by row.
    std::vector<int> Counts() {
        std::vector<int> out;
        for (std::uint32_t p : Read(mTarget))
            out.push_back(static_cast<int>(p & 0xFF));
        return out;
    }
    // 1 for the pixels whose centres lie in [x0, x1) x [y0, y1).
    static std::vector<int> Box(double x0, double y0, double x1, double y1) {
        std::vector<int> out(256);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                out[y * 16 + x] = x >= x0 && x < x1 && y >= y0 && y < y1;
        return out;
    }
    static TestVertex V(float x, float y, DWORD c = kOne) { return {x, y, 0, c, 0, 0}; }

    IDirect3DSurface9* mTarget = nullptr;
};

TEST_F(D3D9Raster, SharedEdgesDrawEveryPixelOnce) {
    // Two quads sharing a vertical edge at a fractional position, and one below sharing a
    // horizontal edge on pixel centres.
    DrawQuad(1.3f, 2.0f, 5.5f, 7.0f, kOne);
    DrawQuad(5.5f, 2.0f, 11.7f, 7.0f, kOne);
    DrawQuad(1.3f, 7.0f, 11.7f, 9.25f, kOne);
    EXPECT_EQ(Counts(), Box(1.3, 2.0, 11.7, 9.25));
}

TEST_F(D3D9Raster, StripsAndFansTileWithoutGapsOrOverlaps) {
    // A zig-zag strip over [2, 14) x [3, 12) with fractional inner vertices.
    std::vector<TestVertex> strip;
    const float xs[] = {2.0f, 4.3f, 6.71f, 9.5f, 11.02f, 14.0f};
    for (int i = 0; i < 6; ++i) {
        strip.push_back(V(xs[i], 3.0f));
        strip.push_back(V(xs[i] + (i % 2 ? 0.37f : -0.41f) * (i > 0 && i < 5), 12.0f));
    }
    Draw(D3DPT_TRIANGLESTRIP, strip, 10);
    EXPECT_EQ(Counts(), Box(2, 3, 14, 12));

    mDevice->ColorFill(mTarget, nullptr, 0);
    // A fan around a fractional centre, its rim on the border of [1.5, 13.25) x [0.75, 15).
    std::vector<TestVertex> fan = {V(7.3f, 6.7f)};
    const float rim[][2] = {{1.5f, 0.75f}, {6.1f, 0.75f}, {13.25f, 0.75f}, {13.25f, 9.9f}, {13.25f, 15.0f},
                            {4.4f, 15.0f}, {1.5f, 15.0f}, {1.5f, 5.2f},    {1.5f, 0.75f}};
    for (const auto& p : rim)
        fan.push_back(V(p[0], p[1]));
    Draw(D3DPT_TRIANGLEFAN, fan, 8);
    EXPECT_EQ(Counts(), Box(1.5, 0.75, 13.25, 15));
}

TEST_F(D3D9Raster, TrianglesCoverThePixelCentresTheirEdgesEnclose) {
    // Triangles of any shape at 1/256 pixel or on half pixels, inside the target, across it
    // and reaching far beyond it: each covers the centres its edges enclose, those on an
    // edge only on a top or left one.
    std::mt19937 random(29);
    for (int round = 0; round < 400; ++round) {
        const int reach = round % 4 == 3 ? 600000 : 9000; // in 1/256 pixel
        int v[3][2];
        for (auto& p : v)
            for (int& c : p)
                c = static_cast<int>(random() % (2 * reach)) - reach + 8 * 256;
        if (round % 3 == 1) // on half pixels, where edges pass through centres
            for (auto& p : v)
                for (int& c : p)
                    c &= ~127;
        if (round % 5 == 0) v[1][1] = v[0][1]; // a flat top or bottom
        std::vector<int> expected(256, 0);
        long long area = static_cast<long long>(v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) -
                         static_cast<long long>(v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
        const int order[3] = {0, area < 0 ? 2 : 1, area < 0 ? 1 : 2}; // clockwise on screen
        for (int j = 0; j < 16 && area != 0; ++j)
            for (int i = 0; i < 16; ++i) {
                bool inside = true;
                for (int e = 0; e < 3; ++e) {
                    const int* a = v[order[e]];
                    const int* b = v[order[(e + 1) % 3]];
                    const long long dx = b[0] - a[0], dy = b[1] - a[1];
                    const long long edge = dx * (256LL * j - a[1]) - dy * (256LL * i - a[0]);
                    inside = inside && (edge > 0 || (edge == 0 && (dy < 0 || (dy == 0 && dx > 0))));
                }
                expected[j * 16 + i] = inside;
            }
        mDevice->ColorFill(mTarget, nullptr, 0);
        auto at = [&](int k) {
            return V(static_cast<float>(v[k][0]) / 256, static_cast<float>(v[k][1]) / 256);
        };
        Draw(D3DPT_TRIANGLELIST, {at(0), at(1), at(2)}, 1);
        ASSERT_EQ(Counts(), expected) << "round " << round;
    }
}

TEST_F(D3D9Raster, RectanglesAndTheirTrianglesCoverTheSamePixels) {
    // A strip of two triangles is drawn as one rectangle; its triangles drawn one by one
    // must give the same pixels.
    DrawQuad(2.5f, 3.25f, 9.75f, 11.5f, kOne);
    const std::vector<int> asRect = Counts();
    mDevice->ColorFill(mTarget, nullptr, 0);
    Draw(D3DPT_TRIANGLELIST, {V(2.5f, 3.25f), V(2.5f, 11.5f), V(9.75f, 3.25f)}, 1);
    Draw(D3DPT_TRIANGLELIST, {V(9.75f, 3.25f), V(2.5f, 11.5f), V(9.75f, 11.5f)}, 1);
    EXPECT_EQ(Counts(), asRect);
    EXPECT_EQ(asRect, Box(2.5, 3.25, 9.75, 11.5));
}

TEST_F(D3D9Raster, QuadsGiveTheSamePixelsOnEveryPath) {
    // A strip of four vertices takes the quads' short path; the same quad as a list of six
    // (no shared slots) the general one. Textured, tinted, scaled, mirrored in x, in y and
    // in both, off the edge, under each culling.
    Pixels texels(64);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint32_t>(i * 0x9E3779B1u) | (i % 3 ? 0xFF000000u : 0u);
    IDirect3DTexture9* t = MakeTexture(8, 8, texels);
    mDevice->SetTexture(0, t);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    struct Quad {
        float x0, y0, x1, y1, u0, v0, u1, v1;
        DWORD color;
        D3DTEXTUREFILTERTYPE filter;
    };
    const Quad quads[] = {
        {-0.5f, -0.5f, 7.5f, 7.5f, 0, 0, 1, 1, 0xFFFFFFFFu, D3DTEXF_LINEAR},
        {2.25f, 1.5f, 14.7f, 9.1f, 0.1f, 0, 0.9f, 1, 0xC0806040u, D3DTEXF_LINEAR},
        {12.5f, -3.5f, 1.5f, 20.5f, 1, 1, 0, 0, 0xFFFFFFFFu, D3DTEXF_LINEAR},
        {-6.5f, 4.5f, 9.5f, 6.5f, 0, 0.25f, 2, 0.75f, 0x80808080u, D3DTEXF_POINT},
        {3.5f, 3.5f, 5.5f, 5.5f, 0.5f, 0.5f, 0.75f, 0.75f, 0xFF00FFFFu, D3DTEXF_POINT},
        {2.5f, 12.5f, 13.5f, 1.25f, 0, 1, 1, 0, 0xFFFFFFFFu, D3DTEXF_LINEAR},
        {13.25f, 17.5f, 0.5f, 2.5f, 1, 1, 0, 0.1f, 0xC0C0C0C0u, D3DTEXF_POINT},
    };
    for (const DWORD cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
        mDevice->SetRenderState(D3DRS_CULLMODE, cull);
        for (const Quad& q : quads) {
            mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, q.filter);
            mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, q.filter);
            const TestVertex tl{q.x0, q.y0, 0, q.color, q.u0, q.v0}, bl{q.x0, q.y1, 0, q.color, q.u0, q.v1},
                tr{q.x1, q.y0, 0, q.color, q.u1, q.v0}, br{q.x1, q.y1, 0, q.color, q.u1, q.v1};
            mDevice->ColorFill(mTarget, nullptr, 0xFF204060u);
            Draw(D3DPT_TRIANGLESTRIP, {tl, bl, tr, br}, 2);
            const Pixels quick = Read(mTarget);
            mDevice->ColorFill(mTarget, nullptr, 0xFF204060u);
            Draw(D3DPT_TRIANGLELIST, {tl, bl, tr, tr, bl, br}, 2);
            EXPECT_EQ(Read(mTarget), quick) << q.x0 << ", " << q.y0 << ", cull " << cull;
            if (cull == D3DCULL_NONE) {
                EXPECT_NE(quick, Pixels(256, 0xFF204060u)) << "something was drawn";
            }
        }
    }
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(D3D9Raster, QuadsDrawnInARowGiveTheSamePixelsAsOnTheGeneralPath) {
    // Strips in a row are set up together, and those of one size share their steps: the
    // same quads as lists of six give the same pixels. Sizes repeat, mirrored or not, at
    // fractional places over fractional texel windows, blended over each other.
    Pixels texels(64);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint32_t>(i * 0x7F4A7C15u) | 0x80000000u;
    IDirect3DTexture9* t = MakeTexture(8, 8, texels);
    mDevice->SetTexture(0, t);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    std::vector<std::vector<TestVertex>> quads;
    for (int i = 0; i < 40; ++i) {
        const float w = i % 5 == 4 ? 2.0f : 3.25f, h = i % 5 == 4 ? 4.0f : 2.5f;
        const float x = static_cast<float>(i % 7) * 1.7f - 1.0f, y = static_cast<float>(i / 7) * 2.3f + 0.4f;
        const float u = static_cast<float>(i % 3) * 0.125f, v = static_cast<float>(i % 4) * 0.0625f;
        const bool mirrored = i % 6 == 1;
        const float x0 = mirrored ? x + w : x, x1 = mirrored ? x : x + w;
        quads.push_back({{x0, y, 0, 0xFFFFFFFFu, u, v},
                         {x0, y + h, 0, 0xFFFFFFFFu, u, v + 0.375f},
                         {x1, y, 0, 0xFFFFFFFFu, u + 0.5f, v},
                         {x1, y + h, 0, 0xFFFFFFFFu, u + 0.5f, v + 0.375f}});
    }
    mDevice->ColorFill(mTarget, nullptr, 0xFF204060u);
    for (const auto& q : quads)
        Draw(D3DPT_TRIANGLESTRIP, q, 2);
    const Pixels inARow = Read(mTarget);
    mDevice->ColorFill(mTarget, nullptr, 0xFF204060u);
    for (const auto& q : quads)
        Draw(D3DPT_TRIANGLELIST, {q[0], q[1], q[2], q[2], q[1], q[3]}, 2);
    EXPECT_EQ(Read(mTarget), inARow);
    mDevice->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(D3D9Raster, TheScissorRectangleLimitsDraws) {
    const RECT clip{3, 2, 9, 20}; // reaching past the target's bottom
    mDevice->SetScissorRect(&clip);
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    DrawQuad(0, 0, 16, 16, kOne);                               // a rectangle
    Draw(D3DPT_TRIANGLELIST, {V(0, 0), V(16, 0), V(0, 32)}, 1); // a triangle
    Draw(D3DPT_LINELIST, {V(0, 5), V(16, 5)}, 1);               // a line
    std::vector<int> expected = Box(3, 2, 9, 16);
    const std::vector<int> triangle = Box(3, 2, 9, 16); // covers the clip entirely
    for (int i = 0; i < 256; ++i)
        expected[i] += triangle[i] + (i / 16 == 5 && i % 16 >= 3 && i % 16 < 9);
    EXPECT_EQ(Counts(), expected);
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    mDevice->ColorFill(mTarget, nullptr, 0);
    DrawQuad(0, 0, 16, 16, kOne);
    EXPECT_EQ(Counts(), Box(0, 0, 16, 16)) << "the rectangle stays but no longer applies";
}

TEST_F(D3D9Raster, CullingFollowsTheWindingOnScreen) {
    // The renderer's quads wind counter-clockwise on screen; a mirror makes them clockwise.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    DrawQuad(1, 1, 5, 5, kOne);
    EXPECT_EQ(Counts(), Box(1, 1, 5, 5));
    D3DMATRIX mirror{};
    mirror._11 = -1;
    mirror._22 = mirror._33 = mirror._44 = 1;
    mirror._41 = 16;
    mDevice->SetTransform(D3DTS_VIEW, &mirror);
    DrawQuad(1, 1, 5, 5, kOne);
    EXPECT_EQ(Counts(), Box(1, 1, 5, 5)) << "the mirrored quad is culled";
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad(1, 1, 5, 5, kOne);
    std::vector<int> both = Box(1, 1, 5, 5);
    const std::vector<int> mirrored = Box(11, 1, 15, 5);
    for (int i = 0; i < 256; ++i)
        both[i] += mirrored[i];
    EXPECT_EQ(Counts(), both);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    DrawQuad(1, 1, 5, 5, kOne);
    for (int i = 0; i < 256; ++i)
        both[i] += mirrored[i];
    EXPECT_EQ(Counts(), both) << "CCW draws the mirrored quad";
    const D3DMATRIX identity{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    mDevice->SetTransform(D3DTS_VIEW, &identity);
    DrawQuad(1, 1, 5, 5, kOne);
    EXPECT_EQ(Counts(), both) << "and culls the unmirrored one";
}

TEST_F(D3D9Raster, LinesLeaveOutTheirLastPixel) {
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // A strip: right, down, then left and up diagonally; corners drawn once.
    Draw(D3DPT_LINESTRIP, {V(1, 1), V(6, 1), V(6, 4), V(3, 1)}, 3);
    std::vector<int> expected(256, 0);
    for (int x = 1; x < 6; ++x)
        expected[16 + x] = 1;
    for (int y = 1; y < 4; ++y)
        expected[y * 16 + 6] = 1;
    expected[4 * 16 + 6] = 1, expected[3 * 16 + 5] = 1, expected[2 * 16 + 4] = 1;
    EXPECT_EQ(Counts(), expected);
    // The renderer's single lines add a half-pixel step so the end pixel is drawn.
    mDevice->ColorFill(mTarget, nullptr, 0);
    Draw(D3DPT_LINESTRIP, {V(2, 9), V(2, 13), V(2.5f, 13.5f)}, 2);
    expected.assign(256, 0);
    for (int y = 9; y <= 13; ++y)
        expected[y * 16 + 2] = 1;
    EXPECT_EQ(Counts(), expected);
    // A shallow line takes the nearest pixel centre in each column.
    mDevice->ColorFill(mTarget, nullptr, 0);
    Draw(D3DPT_LINELIST, {V(0, 10), V(8, 12)}, 1);
    expected.assign(256, 0);
    const int rows[] = {10, 10, 11, 11, 11, 11, 12, 12}; // y = 10 + x / 4, ties going down
    for (int x = 0; x < 8; ++x)
        expected[rows[x] * 16 + x] = 1;
    EXPECT_EQ(Counts(), expected);
}

TEST_F(D3D9Raster, AntialiasedLinesShareCoverageAcrossTheLine) {
    mDevice->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
    Draw(D3DPT_LINELIST, {V(2, 4.25f, 0xFFFFFFFFu), V(10, 4.25f, 0xFFFFFFFFu)}, 1);
    const Pixels p = Read(mTarget);
    for (int x = 2; x < 10; ++x) {
        EXPECT_EQ(p[4 * 16 + x], 0xBFBFBFBFu) << x; // 3/4 of 255, rounded
        EXPECT_EQ(p[5 * 16 + x], 0x40404040u) << x;
    }
    EXPECT_EQ(p[4 * 16 + 10], 0u);
    EXPECT_EQ(p[3 * 16 + 5], 0u);
}

TEST_F(D3D9Raster, TrianglesCrossingTheNearPlaneAreClipped) {
    // A floor under a perspective camera, its far corners in front of the eye and its near
    // corner behind it. On the 16 x 16 target the part in front is the trapezoid
    // (4, 12), (12, 12), (14, 16), (2, 16).
    D3DMATRIX proj{};
    const float n = 1, f = 100;
    proj._11 = proj._22 = 1;
    proj._33 = f / (f - n);
    proj._34 = 1;
    proj._43 = -n * f / (f - n);
    mDevice->SetTransform(D3DTS_PROJECTION, &proj);
    const std::vector<TestVertex> floor = {
        {-1, -1, 2, kOne, 0, 0}, {1, -1, 2, kOne, 0, 0}, {0, -1, -2, kOne, 0, 0}};
    Draw(D3DPT_TRIANGLELIST, floor, 1);
    std::vector<int> expected(256, 0);
    for (int y = 12; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double left = 4 - (y - 12) / 2.0, right = 12 + (y - 12) / 2.0;
            expected[y * 16 + x] = x >= left && x < right;
        }
    EXPECT_EQ(Counts(), expected);
}

TEST_F(D3D9Raster, HugeTrianglesAreClippedToTheGuardBand) {
    Draw(D3DPT_TRIANGLELIST, {V(-1e7f, -1e7f), V(3e7f, -1e7f), V(-1e7f, 3e7f)}, 1);
    EXPECT_EQ(Counts(), Box(0, 0, 16, 16));
}

TEST_F(D3D9Raster, BadDrawsReturnInvalidCallAndDrawNothing) {
    const std::vector<TestVertex> v = {V(0, 0), V(0, 16), V(16, 0), V(16, 16)};
    const std::uint16_t indices[] = {0, 1, 2, 2, 1, 7};
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    const UINT stride = sizeof(TestVertex);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, v.data(), stride), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, stride), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 2, v.data(), stride), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(42), 2, v.data(), stride),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v.data(),
                                              stride),
              D3DERR_INVALIDCALL)
        << "index 7 is outside the vertices";
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 3, 1, indices, D3DFMT_INDEX16, v.data(),
                                              stride),
              D3DERR_INVALIDCALL)
        << "index 0 is below the minimum";
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, indices, D3DFMT_A8R8G8B8, v.data(),
                                              stride),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0xFFFFFFFFu, 1, indices, D3DFMT_INDEX16,
                                              v.data(), stride),
              D3DERR_INVALIDCALL)
        << "a vertex range past the largest index";
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0xFFFFFFF0u, 0x20, 1, indices,
                                              D3DFMT_INDEX16, v.data(), stride),
              D3DERR_INVALIDCALL)
        << "a range that wraps around";
    mDevice->SetFVF(0);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), stride), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(Counts(), std::vector<int>(256, 0));
    // Non-finite positions drop their primitives.
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    Draw(D3DPT_TRIANGLELIST, {V(0, 0), V(NAN, 16), V(16, 0), V(0, 0), V(INFINITY, 16), V(16, 0)}, 2);
    EXPECT_EQ(Counts(), std::vector<int>(256, 0));
}

TEST_F(D3D9Raster, IndexedListsAndViewportsPlaceWhatTheyDraw) {
    const std::vector<TestVertex> v = {V(0, 0), V(0, 8), V(8, 0), V(8, 8), V(16, 0), V(16, 8)};
    const std::uint16_t indices[] = {3, 2, 5, 5, 2, 4};
    const D3DVIEWPORT9 vp{4, 8, 8, 8, 0, 1};
    mDevice->SetViewport(&vp);
    Ortho(16, 16);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 2, indices, D3DFMT_INDEX16, v.data(),
                                              sizeof(TestVertex)),
              D3D_OK);
    // Clip space of the 16 x 16 projection lands in the 8 x 8 viewport at (4, 8): the
    // quad (8, 0)-(16, 8) becomes (8, 8)-(12, 12).
    EXPECT_EQ(Counts(), Box(8, 8, 12, 12));
    // A vertex range as large as the caps allow draws the same: only what the indices
    // reach is read.
    mDevice->ColorFill(mTarget, nullptr, 0);
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 0xFFFFFF - 1, 2, indices, D3DFMT_INDEX16,
                                              v.data(), sizeof(TestVertex)),
              D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(Counts(), Box(8, 8, 12, 12));
}

} // namespace
