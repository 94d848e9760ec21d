// StretchRect, UpdateSurface and GetRenderTargetData: placement, filters, formats and
// the calls they refuse.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <gtest/gtest.h>

namespace {

class D3D9SurfaceCopies : public D3D9TestDevice {
protected:
    // The caller owns the returned surface and must release it. A failed creation is recorded as a
    // test failure but does not stop the test, since a method that returns a value cannot use
    // ASSERT_EQ.
    IDirect3DSurface9* SystemMemory(UINT w, UINT h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        return s;
    }
};

TEST_F(D3D9SurfaceCopies, StretchRectScalesWithItsFilter) {
    IDirect3DSurface9* source = MakeTarget(4, 1);
    Write(source, {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u});
    IDirect3DSurface9* dest = MakeTarget(8, 3);
    const RECT from{0, 0, 2, 1}, wide{0, 0, 4, 1};
    // Two texels stretched to four pixels put the samples at texel positions -0.25, 0.25, 0.75 and
    // 1.25. The outer two clamp to the edge texels, and the inner two mix a quarter and three
    // quarters of white, giving 0x40 and 0xBF. The last pixel must stay 0xFF: the black texel just
    // outside the source rectangle may not leak into it.
    ASSERT_EQ(mDevice->StretchRect(source, &from, dest, &wide, D3DTEXF_LINEAR), D3D_OK);
    const RECT row1{0, 1, 4, 2};
    ASSERT_EQ(mDevice->StretchRect(source, &from, dest, &row1, D3DTEXF_POINT), D3D_OK);
    // Halving picks every second pixel (the one the centre falls in).
    const RECT half{4, 2, 6, 3};
    ASSERT_EQ(mDevice->StretchRect(source, nullptr, dest, &half, D3DTEXF_NONE), D3D_OK);
    // An unscaled sub-rectangle is a copy.
    const RECT part{2, 0, 4, 1}, at{6, 0, 8, 1};
    ASSERT_EQ(mDevice->StretchRect(source, &part, dest, &at, D3DTEXF_LINEAR), D3D_OK);
    // The literal wraps after six values but the target is eight wide, so pixel (x, y) is entry y
    // * 8 + x. The halved row lands at entries 20 and 21, which show texels 1 and 3. Zeros are
    // pixels that no copy touched, so the test also relies on a new target reading as zero.
    const Pixels expected = {0xFF000000u, 0xFF404040u, 0xFFBFBFBFu, 0xFFFFFFFFu, 0,           0,
                             0xFF000000u, 0xFF808080u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0,           0,           0,           0,           0,           0,
                             0,           0,           0xFFFFFFFFu, 0xFF808080u, 0,           0};
    EXPECT_EQ(Read(dest), expected);
    source->Release();
    dest->Release();
}

TEST_F(D3D9SurfaceCopies, CopiesBetweenFormatsKeepOpaqueTargetsOpaque) {
    IDirect3DSurface9* argb = MakeTarget(2, 1);
    Write(argb, {0x00112233u, 0x80445566u});
    IDirect3DSurface9* xrgb = MakeTarget(2, 1, D3DFMT_X8R8G8B8);
    ASSERT_EQ(mDevice->StretchRect(argb, nullptr, xrgb, nullptr, D3DTEXF_NONE), D3D_OK);
    // The source alphas 0x00 and 0x80 both read back as 0xFF, while the colour bytes pass through
    // without being scaled by alpha.
    EXPECT_EQ(Read(xrgb), (Pixels{0xFF112233u, 0xFF445566u}));
    argb->Release();
    xrgb->Release();
}

TEST_F(D3D9SurfaceCopies, UpdateAndReadBackMoveWholePixels) {
    IDirect3DSurface9* staging = SystemMemory(2, 2);
    Write(staging, {1, 2, 3, 4});
    IDirect3DSurface9* target = MakeTarget(4, 3);
    const RECT right{1, 0, 2, 2};
    const POINT at{3, 1};
    // The right column of the staging surface holds 2 and 4, which land at (3, 1) and (3, 2),
    // entries 7 and 11 of the read-back. The second call copies the whole 2 x 2 block to the
    // origin, because a null point means (0, 0).
    ASSERT_EQ(mDevice->UpdateSurface(staging, &right, target, &at), D3D_OK);
    ASSERT_EQ(mDevice->UpdateSurface(staging, nullptr, target, nullptr), D3D_OK);
    IDirect3DSurface9* back = SystemMemory(4, 3);
    ASSERT_EQ(mDevice->GetRenderTargetData(target, back), D3D_OK);
    EXPECT_EQ(Read(back), (Pixels{1, 2, 0, 0, 3, 4, 0, 2, 0, 0, 0, 4}));
    back->Release();
    staging->Release();
    target->Release();
}

TEST_F(D3D9SurfaceCopies, RefuseWhatDoesNotFit) {
    IDirect3DSurface9* target = MakeTarget(4, 4);
    IDirect3DSurface9* other = MakeTarget(4, 4, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* staging = SystemMemory(4, 4);
    IDirect3DSurface9* small = SystemMemory(2, 2);
    IDirect3DSurface9* plain = nullptr;
    // This surface is in the default pool but is not a render target, so it serves below both as a
    // refused stretch destination and as a refused read-back source.
    mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr);
    // On a 4 x 4 surface, outside ends at column 5 and empty has equal left and right edges. Left
    // and overlapping share pixel (1, 1), while left and apart share none, so a copy within one
    // surface is refused for the first pair and accepted for the second.
    const RECT outside{2, 2, 5, 3}, left{0, 0, 2, 2}, overlapping{1, 1, 3, 3}, apart{2, 2, 4, 4},
        empty{1, 1, 1, 2};
    const POINT past{3, 3};
    EXPECT_EQ(mDevice->StretchRect(target, &outside, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(target, &empty, other, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(target, &left, target, &overlapping, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(target, &left, target, &apart, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, plain, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL)
        << "the destination must be a render target";
    EXPECT_EQ(mDevice->StretchRect(staging, nullptr, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL)
        << "system memory cannot be stretched from";
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, other, nullptr, static_cast<D3DTEXTUREFILTERTYPE>(9)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(nullptr, nullptr, other, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // A 2 x 2 source placed at (3, 3) would reach column and row 5 of a 4 x 4 target.
    EXPECT_EQ(mDevice->UpdateSurface(small, nullptr, target, &past), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->UpdateSurface(staging, nullptr, other, nullptr), D3DERR_INVALIDCALL)
        << "formats differ";
    EXPECT_EQ(mDevice->UpdateSurface(target, nullptr, other, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->GetRenderTargetData(target, small), D3DERR_INVALIDCALL) << "sizes differ";
    EXPECT_EQ(mDevice->GetRenderTargetData(target, other), D3DERR_INVALIDCALL) << "not system memory";
    EXPECT_EQ(mDevice->GetRenderTargetData(plain, staging), D3DERR_INVALIDCALL) << "not a render target";
    EXPECT_EQ(mDevice->ColorFill(staging, nullptr, 0), D3DERR_INVALIDCALL) << "system memory";
    for (IDirect3DSurface9* s : {target, other, staging, small, plain})
        s->Release();
}

TEST_F(D3D9SurfaceCopies, ResourcesOfAnotherDeviceAreRefused) {
    IDirect3DDevice9* first = mDevice;
    // MakeDevice releases whatever mDevice holds, so the pointer is cleared first to keep the
    // first device alive. From here the test owns that device and the fixture owns the new one.
    mDevice = nullptr;
    MakeDevice();
    IDirect3DSurface9* theirs = nullptr;
    ASSERT_EQ(
        first->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &theirs, nullptr),
        D3D_OK);
    IDirect3DTexture9* theirTexture = nullptr;
    ASSERT_EQ(first->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &theirTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9* ours = MakeTarget(4, 4);
    EXPECT_EQ(mDevice->SetRenderTarget(0, theirs), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetTexture(0, theirTexture), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(theirs, nullptr, ours, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->ColorFill(theirs, nullptr, 0), D3DERR_INVALIDCALL);
    ours->Release();
    theirs->Release();
    theirTexture->Release();
    // The first device goes after the surface and texture made from it. TearDown releases the
    // second one through mDevice.
    first->Release();
}

} // namespace
