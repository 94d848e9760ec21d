// Device states: defaults, checks, render-target changes, clears against viewport and
// scissor, surface copies that ignore them, scenes.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <gtest/gtest.h>

namespace {

// Checks what the device reports and refuses, and which pixels clears and copies touch. The tests
// set a state or call an operation, then read back through the getters or the target's pixels;
// refused calls must return D3DERR_INVALIDCALL. They depend on order: a new render target resets
// viewport and scissor, so these are set after it, and drawing needs an open scene while
// presenting needs a closed one.
class D3D9States : public D3D9TestDevice {};

TEST_F(D3D9States, StartWithDirect3DDefaults) {
    struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {{D3DRS_ALPHABLENDENABLE, FALSE},
                        {D3DRS_SRCBLEND, D3DBLEND_ONE},
                        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                        {D3DRS_CULLMODE, D3DCULL_CCW},
                        {D3DRS_SCISSORTESTENABLE, FALSE},
                        {D3DRS_LIGHTING, TRUE},
                        {D3DRS_ZWRITEENABLE, TRUE},
                        {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
                        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
                        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}};
    for (const auto& c : renderStates) {
        // An arbitrary start value that matches no expected default, so a getter that reports
        // success without writing is caught.
        DWORD v = 12345;
        ASSERT_EQ(mDevice->GetRenderState(c.state, &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "render state " << c.state;
    }
    struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stageStates[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                       {0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                       {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                       {1, D3DTSS_TEXCOORDINDEX, 1},         {7, D3DTSS_ALPHAARG2, D3DTA_CURRENT}};
    for (const auto& c : stageStates) {
        DWORD v = 12345;
        ASSERT_EQ(mDevice->GetTextureStageState(c.stage, c.type, &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "stage " << c.stage << " state " << c.type;
    }
    DWORD v = 0;
    mDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
    mDevice->GetSamplerState(1, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
    D3DVIEWPORT9 vp{};
    mDevice->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(D3D9States, RefuseUnknownStatesAndValuesWithoutChange) {
    DWORD v = 0;
    EXPECT_EQ(mDevice->SetRenderState(D3DRS_SRCBLEND, 99), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderState(D3DRS_CULLMODE, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(999), 1), D3DERR_INVALIDCALL);
    // The refused value 99 must not have been stored, so the default is still there.
    mDevice->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ONE));
    // Stages run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(mDevice->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetTextureStageState(0, D3DTSS_COLOROP, 77), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetFVF(D3DFVF_XYZ | 0x1000), D3DERR_INVALIDCALL);
    // XYZRHW vertices are already transformed and skip lighting, so the format does not allow a
    // normal with them.
    EXPECT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    // Left 5 lies to the right of right 4, which makes the width negative.
    const RECT inverted{5, 5, 4, 8};
    EXPECT_EQ(mDevice->SetScissorRect(&inverted), D3DERR_INVALIDCALL);
    // X 60 plus width 10 reaches 70, past the 64 pixel width that the default viewport reports.
    const D3DVIEWPORT9 outside{60, 0, 10, 10, 0, 1};
    EXPECT_EQ(mDevice->SetViewport(&outside), D3DERR_INVALIDCALL);
    IDirect3DSurface9* plain = nullptr;
    // A plain surface is a valid surface but was not created for rendering, so the refusal rests
    // on its kind alone.
    mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr);
    EXPECT_EQ(mDevice->SetRenderTarget(0, plain), D3DERR_INVALIDCALL) << "not a render target";
    EXPECT_EQ(mDevice->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    plain->Release();

    D3D9DeviceStats before{}, after{};
    // The counter is read before and after because earlier calls may have raised it; the
    // difference is what counts.
    D3D9GetDeviceStats(mDevice, &before);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // ONE is already the source blend, so this set changes nothing. Of the three calls, just the
    // first counts.
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    D3D9GetDeviceStats(mDevice, &after);
    EXPECT_EQ(after.renderStateChanges - before.renderStateChanges, 1u) << "only changes count";
}

TEST_F(D3D9States, SettingTheRenderTargetResetsViewportAndScissor) {
    IDirect3DSurface9* a = MakeTarget(40, 30);
    IDirect3DSurface9* b = MakeTarget(20, 10);
    ASSERT_EQ(mDevice->SetRenderTarget(0, a), D3D_OK);
    // Each field differs from the values expected after the switch, so one that is not reset is
    // noticed.
    const D3DVIEWPORT9 small{5, 6, 7, 8, 0.25f, 0.5f};
    ASSERT_EQ(mDevice->SetViewport(&small), D3D_OK);
    const RECT clip{1, 2, 3, 4};
    ASSERT_EQ(mDevice->SetScissorRect(&clip), D3D_OK);
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    // Switching to the 20 x 10 target must give a viewport and scissor of its full size and a
    // depth range of 0 to 1.
    ASSERT_EQ(mDevice->SetRenderTarget(0, b), D3D_OK);
    D3DVIEWPORT9 vp{};
    RECT scissor{};
    mDevice->GetViewport(&vp);
    mDevice->GetScissorRect(&scissor);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, 20u);
    EXPECT_EQ(vp.Height, 10u);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    EXPECT_EQ(scissor.left, 0);
    EXPECT_EQ(scissor.right, 20);
    EXPECT_EQ(scissor.bottom, 10);
    DWORD enabled = 0;
    mDevice->GetRenderState(D3DRS_SCISSORTESTENABLE, &enabled);
    EXPECT_EQ(enabled, static_cast<DWORD>(TRUE)) << "the test itself stays on";
    IDirect3DSurface9* current = nullptr;
    mDevice->GetRenderTarget(0, &current);
    EXPECT_EQ(current, b);
    // GetRenderTarget adds a reference, which has to be given back.
    current->Release();
    a->Release();
    b->Release();
}

TEST_F(D3D9States, ScissorLimitsClearButNotColorFillOrStretchRect) {
    IDirect3DSurface9* target = MakeTarget(6, 4);
    IDirect3DSurface9* source = MakeTarget(6, 4);
    mDevice->ColorFill(source, nullptr, 0xFF00FF00u);
    mDevice->SetRenderTarget(0, target);
    // Right and bottom are exclusive, so the scissor covers x 1 and 2 in row 1. At 6 pixels a row
    // these are indices 7 and 8.
    const RECT clip{1, 1, 3, 2};
    mDevice->SetScissorRect(&clip);
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344u, 1.0f, 0), D3D_OK);
    Pixels expected(24, 0u);
    expected[7] = expected[8] = 0x11223344u;
    EXPECT_EQ(Read(target), expected);

    // Columns 4 and 5 of rows 0 and 1, indices 4, 5, 10 and 11, all lie outside the scissor, so a
    // fill that obeyed it would write nothing.
    const RECT fill{4, 0, 6, 2};
    ASSERT_EQ(mDevice->ColorFill(target, &fill, 0xAABBCCDDu), D3D_OK);
    expected[4] = expected[5] = expected[10] = expected[11] = 0xAABBCCDDu;
    EXPECT_EQ(Read(target), expected);

    // The destination is the first two pixels of row 3, indices 18 and 19, again outside the
    // scissor that is still enabled.
    const RECT from{0, 0, 2, 1}, to{0, 3, 2, 4};
    ASSERT_EQ(mDevice->StretchRect(source, &from, target, &to, D3DTEXF_NONE), D3D_OK);
    expected[18] = expected[19] = 0xFF00FF00u;
    EXPECT_EQ(Read(target), expected);

    // A clear with rectangles meets viewport and scissor too; the scissor test off frees it.
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    // The viewport covers row 0 alone, so the rectangle of all four rows is cut to that row. The
    // clear also replaces the filled pixels 4 and 5.
    const D3DVIEWPORT9 vp{0, 0, 6, 1, 0, 1};
    mDevice->SetViewport(&vp);
    const D3DRECT rects[] = {{0, 0, 6, 4}};
    ASSERT_EQ(mDevice->Clear(1, rects, D3DCLEAR_TARGET, 0x01020304u, 1.0f, 0), D3D_OK);
    for (int x = 0; x < 6; ++x)
        expected[x] = 0x01020304u;
    EXPECT_EQ(Read(target), expected);
    // A count of 1 without rectangles contradicts itself and is refused.
    EXPECT_EQ(mDevice->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL)
        << "no depth buffer";
    target->Release();
    source->Release();
}

TEST_F(D3D9States, ScenesAndPresentFollowTheirOrder) {
    EXPECT_EQ(mDevice->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(mDevice->BeginScene(), D3DERR_INVALIDCALL);
    // The refused Present must leave the scene open, as the EndScene that follows still has to
    // succeed.
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside a scene";
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Even a valid source rectangle is refused; Present takes the whole buffer.
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(mDevice->Present(&r, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Three vertices and a matching format make the draw complete in itself, so the missing scene
    // is the reason it is refused.
    const std::vector<TestVertex> v(3, TestVertex{0, 0, 0, 0, 0, 0});
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(TestVertex)),
              D3DERR_INVALIDCALL)
        << "outside a scene";
}

} // namespace
