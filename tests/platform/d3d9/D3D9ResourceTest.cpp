// Textures and surfaces: creation limits, contents, locks and pitch.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Checks which textures and surfaces the device agrees to create, what they hold at first, how
// locks expose their memory and when a bound texture makes a draw fail. The tests work through
// mDevice and the helpers of the shared fixture: they make a resource, write or draw into it, and
// compare the pixels read back with exact values. Device state such as the bound texture and
// render target carries over from one draw to the next, and the last test depends on that. Each
// test releases the resources it made.
class D3D9Resources : public D3D9TestDevice {};

TEST_F(D3D9Resources, CreationChecksItsArguments) {
    IDirect3DTexture9* t = nullptr;
    const D3DFORMAT a8 = D3DFMT_A8R8G8B8;
    // Each refused row breaks a single rule, so a failure points at one check. The width limit is
    // tested from both sides: 4096 passes and 4097 does not.
    struct Case {
        const char* name;
        UINT w, h, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    } cases[] = {
        {"odd size", 301, 7, 1, 0, a8, D3DPOOL_MANAGED, D3D_OK},
        {"render target", 300, 200, 1, D3DUSAGE_RENDERTARGET, a8, D3DPOOL_DEFAULT, D3D_OK},
        {"largest", 4096, 1, 1, 0, a8, D3DPOOL_MANAGED, D3D_OK},
        {"width 0", 0, 4, 1, 0, a8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"over the caps", 4097, 4, 1, 0, a8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"two levels", 4, 4, 2, 0, a8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"managed render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, a8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown format", 4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown usage", 4, 4, 1, 0x80, a8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // The fake non-null value shows that a failed call clears the out pointer. If the pointer
        // were left alone, t != nullptr would hold for a refused row and the check below would
        // fail.
        t = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(mDevice->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t, nullptr),
                  c.expected)
            << c.name;
        EXPECT_EQ(t != nullptr, c.expected == D3D_OK) << c.name;
        if (t) t->Release();
    }
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 1, 0, a8, D3DPOOL_MANAGED, nullptr, nullptr), D3DERR_INVALIDCALL);
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(mDevice->CreateRenderTarget(0, 4, a8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreateRenderTarget(8192, 4, a8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), D3D_OK)
        << "surfaces are not limited by the texture caps";
    s->Release();
    // s still holds the pointer released above, so finding it null afterwards shows that the
    // failed call reset it.
    EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, a8, D3DPOOL_MANAGED, &s, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, a8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
    s->Release();
}

TEST_F(D3D9Resources, StartCleared) {
    IDirect3DSurface9* argb = MakeTarget(3, 2, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* xrgb = MakeTarget(3, 2, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Read(argb), Pixels(6, 0u));
    EXPECT_EQ(Read(xrgb), Pixels(6, 0xFF000000u)) << "the unused byte of X8R8G8B8 reads as opaque";
    argb->Release();
    xrgb->Release();
}

TEST_F(D3D9Resources, LocksGiveRowsOfThePitch) {
    IDirect3DTexture9* t = MakeTexture(5, 3, {});
    D3DLOCKED_RECT whole;
    ASSERT_EQ(t->LockRect(0, &whole, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // Five texels of 4 bytes make 20, so rows follow each other without padding.
    EXPECT_EQ(whole.Pitch, 20);
    D3DLOCKED_RECT again;
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    // Texel (x, y) gets y * 5 + x + 1 in its top byte, 1 to 15, so each value tells its position.
    // Writing through the first lock after the refused second one also shows that it is still
    // usable.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(whole.pBits) + y * whole.Pitch)[x] =
                static_cast<std::uint32_t>(0x01000000 * (y * 5 + x + 1));
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";

    // Right and bottom are exclusive, so this covers columns 2 and 3 of rows 1 and 2. pBits starts
    // at texel (2, 1), which holds 5 + 2 + 1 = 8, while the pitch stays that of the whole texture.
    // One row down and one texel right is (3, 2), holding 10 + 3 + 1 = 14, or 0x0E.
    const RECT part{2, 1, 4, 3};
    D3DLOCKED_RECT sub;
    ASSERT_EQ(t->LockRect(0, &sub, &part, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(sub.Pitch, 20);
    const auto* rows = static_cast<const std::uint8_t*>(sub.pBits);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(rows)[0], 0x08000000u);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(rows + sub.Pitch)[1], 0x0E000000u);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);

    // In turn: past the right edge, empty, left of the texture, and past the bottom. Nothing is
    // locked here, so the rectangle alone causes the refusal.
    const RECT bad[] = {{0, 0, 6, 1}, {3, 0, 3, 1}, {-1, 0, 1, 1}, {0, 2, 1, 4}};
    for (const RECT& r : bad)
        EXPECT_EQ(t->LockRect(0, &sub, &r, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(1, &sub, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();

    // Writes into an opaque surface keep alpha at 255.
    IDirect3DSurface9* x8 = MakeTarget(2, 1, D3DFMT_X8R8G8B8);
    Write(x8, {0x00123456u, 0x80ABCDEFu});
    EXPECT_EQ(Read(x8), (Pixels{0xFF123456u, 0xFFABCDEFu}));
    x8->Release();
}

TEST_F(D3D9Resources, LockedOrSelfReadingTexturesCannotBeDrawn) {
    // It needs the render target usage because its level is bound as the target further down.
    IDirect3DTexture9* t = MakeTexture(4, 4, Pixels(16, 0xFFFFFFFFu), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DSurface9* target = MakeTarget(4, 4);
    Use2D(target);
    mDevice->SetTexture(0, t);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::vector<TestVertex> quad = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                          {0, 4, 0, 0xFFFFFFFF, 0, 1},
                                          {4, 0, 0, 0xFFFFFFFF, 1, 0},
                                          {4, 4, 0, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TestVertex)),
              D3DERR_INVALIDCALL);
    t->UnlockRect(0);
    IDirect3DSurface9* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    // The texture is now both the source at stage 0 and the surface drawn into.
    mDevice->SetRenderTarget(0, level);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TestVertex)),
              D3DERR_INVALIDCALL);
    mDevice->SetRenderTarget(0, target);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TestVertex)), D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(Read(target), Pixels(16, 0xFFFFFFFFu));
    // Again with the texture the only state changed since the last draw.
    IDirect3DTexture9* other = MakeTexture(4, 4, Pixels(16, 0xFF00FF00u));
    // Sets no state itself, so whatever changes between two calls is what the test changed.
    auto draw = [&] {
        return mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TestVertex));
    };
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->SetTexture(0, other);
    // This draw has to succeed first: the next one then differs only in its texture, and a check
    // skipped because other state is unchanged would show.
    EXPECT_EQ(draw(), D3D_OK);
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    mDevice->SetTexture(0, t);
    EXPECT_EQ(draw(), D3DERR_INVALIDCALL) << "locked";
    t->UnlockRect(0);
    mDevice->SetRenderTarget(0, level);
    mDevice->SetTexture(0, other);
    EXPECT_EQ(draw(), D3D_OK);
    mDevice->SetTexture(0, t);
    EXPECT_EQ(draw(), D3DERR_INVALIDCALL) << "drawn into";
    mDevice->SetRenderTarget(0, target);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    // Only the first draw with the other texture reached this target since it was white. The later
    // successful draw went into the texture's level.
    EXPECT_EQ(Read(target), Pixels(16, 0xFF00FF00u));
    level->Release();
    // Stage 0 still has t bound, so it is unbound before the test gives up its own reference.
    mDevice->SetTexture(0, nullptr);
    other->Release();
    t->Release();
    target->Release();
}

} // namespace
