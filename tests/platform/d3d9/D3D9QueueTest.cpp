// Draws are queued and made when their pixels are needed: every way of reading or
// writing a surface sees the draws made before it, and leaves the ones after it alone.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <gtest/gtest.h>

namespace {

class D3D9Queue : public D3D9TestDevice {
protected:
    void SetUp() override {
        D3D9TestDevice::SetUp();
        mTarget = MakeTarget(16, 16);
        Use2D(mTarget);
    }
    void TearDown() override {
        mDevice->SetTexture(0, nullptr);
        mTarget->Release();
        D3D9TestDevice::TearDown();
    }

    // The whole target, texels at pixel centres.
    void Cover(DWORD color = 0xFFFFFFFFu) { DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, color); }

    IDirect3DSurface9* mTarget = nullptr;
};

TEST_F(D3D9Queue, EveryWayOfReadingSeesTheDrawsBeforeIt) {
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(
        mDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
        D3D_OK);
    IDirect3DSurface9* other = MakeTarget(16, 16);
    const std::uint32_t colors[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
    Cover(colors[0]);
    EXPECT_EQ(At(mTarget, 3, 4), colors[0]) << "locking";
    Cover(colors[1]);
    ASSERT_EQ(mDevice->GetRenderTargetData(mTarget, copy), D3D_OK);
    EXPECT_EQ(Read(copy), Pixels(256, colors[1])) << "reading back";
    Cover(colors[2]);
    ASSERT_EQ(mDevice->StretchRect(mTarget, nullptr, other, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(Read(other), Pixels(256, colors[2])) << "copying";
    copy->Release();
    other->Release();
}

TEST_F(D3D9Queue, TexturesLetGoOfWhileQueuedAreStillDrawn) {
    IDirect3DTexture9* t = MakeTexture(16, 16, Pixels(256, 0xFF00FF00u));
    mDevice->SetTexture(0, t);
    Cover();
    mDevice->SetTexture(0, nullptr);
    t->Release(); // the queue holds its own reference
    EXPECT_EQ(Read(mTarget), Pixels(256, 0xFF00FF00u));
}

TEST_F(D3D9Queue, ATextureDrawnIntoAndThenReadInOneFrame) {
    // Into the texture, then the texture onto the target; then the texture filled while
    // bound, between two draws that read it.
    IDirect3DTexture9* t = MakeTexture(16, 16, Pixels(), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DSurface9* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    Use2D(level);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Cover(0xFF0000FFu);
    Use2D(mTarget);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, t);
    DrawQuad(-0.5f, -0.5f, 7.5f, 15.5f, 0xFFFFFFFFu);
    ASSERT_EQ(mDevice->ColorFill(level, nullptr, 0xFFFF0000u), D3D_OK);
    DrawQuad(7.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFFu);
    EXPECT_EQ(At(mTarget, 2, 9), 0xFF0000FFu);
    EXPECT_EQ(At(mTarget, 12, 9), 0xFFFF0000u);
    level->Release();
    t->Release();
}

// A fill of the whole target followed by a draw over all of it: the fill may be left out
// only where the draw hides it, and the pixels never show which way it went.
TEST_F(D3D9Queue, AFillShowsWhereTheDrawOverItLetsItThrough) {
    constexpr std::uint32_t kFill = 0xFFC00000u, kTexel = 0xFF00A000u;
    const std::uint32_t half = 0x80000000u | (0x50 << 8);                   // premultiplied, half covering
    const std::uint32_t through = 0xFF000000u | (0x60 << 16) | (0x50 << 8); // half over the fill
    struct Case {
        const char* name;
        std::uint32_t lastTexel; // of the texture's 16 x 16, its last one
        DWORD color;
        bool blend;
        bool scissor; // the draw clipped to the left half
        std::uint32_t expectLast, expectLeftOut;
    };
    const Case cases[] = {
        {"opaque texture", kTexel, 0xFFFFFFFFu, true, false, kTexel, kTexel},
        {"one texel half covering", half, 0xFFFFFFFFu, true, false, through, kTexel},
        {"a translucent vertex colour", kTexel, 0x80808080u, true, false, 0xFF605000u, 0xFF605000u},
        {"blending off", half, 0xFFFFFFFFu, false, false, half, kTexel},
        {"scissored", kTexel, 0xFFFFFFFFu, true, true, kFill, kTexel},
    };
    for (const Case& c : cases) {
        Pixels texels(256, kTexel);
        texels.back() = c.lastTexel;
        IDirect3DTexture9* t = MakeTexture(16, 16, texels);
        mDevice->SetTexture(0, t);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissor);
        const RECT left{0, 0, 8, 16};
        mDevice->SetScissorRect(&left);
        ASSERT_EQ(mDevice->ColorFill(mTarget, nullptr, kFill), D3D_OK);
        Cover(c.color);
        const Pixels got = Read(mTarget);
        EXPECT_EQ(got[255], c.expectLast) << c.name;
        EXPECT_EQ(got[16 * 5 + 3], c.expectLeftOut) << c.name;
        mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        mDevice->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(D3D9Queue, ATextureWrittenAfterADrawIsNotTakenForOpaqueAnyMore) {
    IDirect3DTexture9* t = MakeTexture(16, 16, Pixels(256, 0xFF00A000u));
    mDevice->SetTexture(0, t);
    ASSERT_EQ(mDevice->ColorFill(mTarget, nullptr, 0xFFC00000u), D3D_OK);
    Cover();
    EXPECT_EQ(At(mTarget, 0, 0), 0xFF00A000u);
    // Now with a clear texel: the fill shows there.
    IDirect3DSurface9* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
    static_cast<std::uint32_t*>(locked.pBits)[0] = 0;
    ASSERT_EQ(level->UnlockRect(), D3D_OK);
    ASSERT_EQ(mDevice->ColorFill(mTarget, nullptr, 0xFFC00000u), D3D_OK);
    Cover();
    EXPECT_EQ(At(mTarget, 0, 0), 0xFFC00000u);
    EXPECT_EQ(At(mTarget, 5, 5), 0xFF00A000u);
    level->Release();
    t->Release();
}

// Single quads drawn as strips are set up a few dozen at a time: they must land exactly
// where their draw stands among fills, other kinds of draw, state changes and reads. The
// same work drawn as triangle lists, which are set up at once, is the reference; quads
// snapped onto one column or row, mirrored ones, textures changing alone and every cull
// mode are among them.
TEST_F(D3D9Queue, QuadsKeepTheirPlaceAmongOtherWork) {
    auto texels = [](std::uint32_t count) {
        Pixels p(count);
        for (std::uint32_t i = 0; i < count; ++i)
            p[i] = ((i * 37) & 0xFF) << 24 | ((i * 11) & 0x7F) << 16 | (i & 0x3F) << 8 | (i % 29);
        return p;
    };
    IDirect3DTexture9* t = MakeTexture(16, 16, texels(256));
    IDirect3DTexture9* small = MakeTexture(8, 4, texels(32));
    enum Way { kLists, kStrips, kListsTwice, kIndexed };
    auto work = [&](Way way) {
        // The reference builds the whole pipeline at every texture change: another state
        // changes with it, and back.
        auto bind = [&](IDirect3DTexture9* texture) {
            mDevice->SetTexture(0, texture);
            if (way != kLists && way != kListsTwice) return;
            mDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678u);
            mDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        };
        auto quad = [&](float x0, float y0, float x1, float y1, DWORD color) {
            const TestVertex a{x0, y0, 0, color, 0, 0}, b{x0, y1, 0, color, 0, 1}, c{x1, y0, 0, color, 1, 0},
                d{x1, y1, 0, color, 1, 1};
            if (way == kLists || way == kListsTwice) {
                Draw(D3DPT_TRIANGLELIST, {a, b, c, c, b, d}, 2);
                if (way == kListsTwice) Draw(D3DPT_TRIANGLELIST, {a, b, c, c, b, d}, 2);
            } else if (way == kStrips) {
                DrawQuad(x0, y0, x1, y1, color);
            } else { // two quads, as the fonts draw their glyphs
                const TestVertex v[8] = {a, b, c, d, a, b, c, d};
                const std::uint16_t order[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
                ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
                EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 4, order, D3DFMT_INDEX16,
                                                          v, sizeof(TestVertex)),
                          D3D_OK);
                ASSERT_EQ(mDevice->EndScene(), D3D_OK);
            }
        };
        ASSERT_EQ(mDevice->ColorFill(mTarget, nullptr, 0xFF203040u), D3D_OK);
        bind(t);
        for (int i = 0; i < 75; ++i) { // more than are kept at once
            if (i % 3 == 1 && (i < 40 || i >= 60)) bind(i % 2 ? small : t);
            const float x = static_cast<float>(i * 7 % 13) - 2.5f, y = static_cast<float>(i * 5 % 11) - 2.5f;
            const float w = static_cast<float>(i % 6) + (i % 9 == 0 ? 0.001f : 1.0f);
            const DWORD color = 0x40404040u * static_cast<DWORD>(i % 4 + 1) - (i % 4 == 3 ? 0x01010101u : 0);
            if (i % 10 == 4)
                quad(x + w, y + 3, x, y, color); // mirrored in both axes
            else
                quad(x, y, x + w, y + 3, color);
            if (i == 20) {
                const RECT part{2, 3, 9, 7};
                ASSERT_EQ(mDevice->ColorFill(mTarget, &part, 0x80008000u), D3D_OK);
            }
            if (i == 33) // a fan, drawn through the general path
                Draw(D3DPT_TRIANGLEFAN,
                     {{1, 1, 0, 0x80800000u, 0, 0},
                      {14, 2, 0, 0x80800000u, 1, 0},
                      {8, 13, 0, 0x80800000u, 0, 1}},
                     1);
            if (i == 40) bind(nullptr);
            if (i == 50) At(mTarget, 5, 5); // a read between them
        }
        bind(nullptr);
    };
    for (DWORD cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
        mDevice->SetRenderState(D3DRS_CULLMODE, cull);
        work(kLists);
        const Pixels expected = Read(mTarget);
        work(kStrips);
        EXPECT_EQ(Read(mTarget), expected) << "strips, cull mode " << cull;
        work(kListsTwice);
        const Pixels twice = Read(mTarget);
        work(kIndexed);
        EXPECT_EQ(Read(mTarget), twice) << "indexed lists, cull mode " << cull;
    }
    small->Release();
    t->Release();
}

// Draws that switch back and forth among a few textures share the states made for them
// in one queue: each still reads its own texels, and a texture rewritten while queued
// shows its old texels before the change and its new ones after it.
TEST_F(D3D9Queue, TexturesSwitchedBackAndForthEachDrawTheirOwn) {
    const std::uint32_t colors[3] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
    IDirect3DTexture9* textures[3];
    for (int i = 0; i < 3; ++i)
        textures[i] = MakeTexture(2, 2, Pixels(4, colors[i]));
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_EQ(mDevice->ColorFill(mTarget, nullptr, 0), D3D_OK);
    // Column x of row y shows texture (x + y) % 3; row 8 on, texture 0 rewritten.
    auto row = [&](int y) {
        for (int x = 0; x < 16; ++x) {
            mDevice->SetTexture(0, textures[(x + y) % 3]);
            DrawQuad(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f, 0xFFFFFFFFu);
        }
    };
    for (int y = 0; y < 8; ++y)
        row(y);
    IDirect3DSurface9* level = nullptr;
    textures[0]->GetSurfaceLevel(0, &level);
    Write(level, Pixels(4, 0xFFA0B0C0u));
    level->Release();
    for (int y = 8; y < 16; ++y)
        row(y);
    const Pixels got = Read(mTarget);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int k = (x + y) % 3;
            const std::uint32_t expected = k == 0 && y >= 8 ? 0xFFA0B0C0u : colors[k];
            ASSERT_EQ(got[static_cast<std::size_t>(y * 16 + x)], expected) << x << ", " << y;
        }
    mDevice->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : textures)
        t->Release();
}

} // namespace
