// The blend equation: every factor and operation, separate alpha, saturation and opaque
// targets. Expected values follow the rounding of D3D9PixelMath.h, worked out by hand.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <gtest/gtest.h>

namespace {

class D3D9Blending : public D3D9TestDevice {};

// One row of the table: the blend state to set, the colour drawn, the colour already in the target
// and the colour that must be read back. Colours are 0xAARRGGBB.
struct BlendCase {
    const char* name;
    D3DFORMAT format;
    BOOL enabled;
    DWORD src, dst, op;
    BOOL separate;
    // Used only when separate is TRUE; the other rows carry 0 here, and the test does not send it
    // to the device.
    DWORD srcAlpha, dstAlpha, opAlpha;
    DWORD source, dest, expected;
};

TEST_F(D3D9Blending, FollowsTheTable) {
    const D3DFORMAT a8 = D3DFMT_A8R8G8B8, x8 = D3DFMT_X8R8G8B8;
    // S is below D in each channel, which makes S the result of MIN and D that of MAX, whatever
    // the factors, and lets D - S come out without clamping. For premultiplied over, the
    // destination factor is 255 - 128 = 127, so red gives 64 + 96 * 127 / 255 = 112, or 0x70, and
    // alpha 128 + 192 * 127 / 255 = 224, or 0xE0.
    const DWORD S = 0x80402010u, D = 0xC0604020u;
    // X8 targets keep no alpha: they read back 0xFF there, and the blend takes destination alpha
    // as 255. With INVDESTALPHA the source is then multiplied by 0, so that row returns the colour
    // of D. Straight alpha also scales the source's own alpha, so 128 * 128 / 255 = 64 plus 96
    // makes 0xA0, while its separate form keeps all 128 and ends at 0xE0.
    const BlendCase cases[] = {
        {"off", a8, FALSE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S, D, S},
        {"premultiplied over", a8, TRUE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, 0, 0, 0,
         S, D, 0xE0704020u},
        {"additive", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S, D, 0xFFA06030u},
        {"additive saturates", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, 0, 0, 0,
         0xC0C0C0C0u, D, 0xFFFFFFE0u},
        {"reverse subtract", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, FALSE, 0, 0, 0, S,
         D, 0x40202010u},
        {"reverse subtract clamps", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, FALSE, 0, 0,
         0, D, S, 0u},
        {"subtract", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, FALSE, 0, 0, 0, S,
         0x20104008u, 0x60300008u},
        {"straight alpha", a8, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, 0, 0, 0,
         S, D, 0xA0503018u},
        {"straight alpha, separate alpha", a8, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
         TRUE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, S, D, 0xE0503018u},
        {"dest colour", a8, TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S, D,
         0x60180802u},
        {"source colour", a8, TRUE, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S, D,
         0x60180802u},
        {"dest alpha", a8, TRUE, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S,
         D, 0xB158381Cu},
        {"inverse colours", a8, TRUE, D3DBLEND_INVSRCCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD, FALSE, 0,
         0, 0, S, D, 0x6F6C4C2Bu},
        {"min", a8, TRUE, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, FALSE, 0, 0, 0, S, D, S},
        {"max", a8, TRUE, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, FALSE, 0, 0, 0, S, D, D},
        {"separate alpha only", a8, TRUE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE, D3DBLEND_ZERO,
         D3DBLEND_ONE, D3DBLENDOP_ADD, S, D, 0xC0402010u},
        {"opaque target, over", x8, TRUE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, FALSE, 0, 0, 0,
         S, D, 0xFF704020u},
        {"opaque target, reverse subtract", x8, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT,
         FALSE, 0, 0, 0, S, D, 0xFF202010u},
        {"opaque target, dest alpha reads 255", x8, TRUE, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD,
         FALSE, 0, 0, 0, S, D, 0xFF604020u},
        {"opaque target, off", x8, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, FALSE, 0, 0, 0, S, D,
         0xFF402010u},
    };
    for (const BlendCase& c : cases) {
        // 7 pixels: the vector loops and their scalar tail must agree.
        IDirect3DSurface9* target = MakeTarget(7, 1, c.format);
        Use2D(target);
        ASSERT_EQ(mDevice->ColorFill(target, nullptr, c.dest), D3D_OK);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, c.enabled);
        mDevice->SetRenderState(D3DRS_SRCBLEND, c.src);
        mDevice->SetRenderState(D3DRS_DESTBLEND, c.dst);
        mDevice->SetRenderState(D3DRS_BLENDOP, c.op);
        mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, c.separate);
        if (c.separate) {
            mDevice->SetRenderState(D3DRS_SRCBLENDALPHA, c.srcAlpha);
            mDevice->SetRenderState(D3DRS_DESTBLENDALPHA, c.dstAlpha);
            mDevice->SetRenderState(D3DRS_BLENDOPALPHA, c.opAlpha);
        }
        DrawQuad(0, 0, 7, 1, c.source);
        EXPECT_EQ(Read(target), Pixels(7, c.expected)) << c.name;
        // Render states stay on the device until changed, so these two go back to their Direct3D
        // defaults; the colour factors are set again by each row.
        mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        target->Release();
    }
}

TEST_F(D3D9Blending, AlphaTestDropsPixels) {
    IDirect3DSurface9* target = MakeTarget(4, 1);
    Use2D(target);
    // Without blending, a pixel that passes the test is stored exactly as drawn, and one that
    // fails leaves the 0 already in the target.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The two quads lie on either side of the limit: 0x7F >= 0x80 fails and 0x80 >= 0x80 passes,
    // so the reference value itself is let through.
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    DrawQuad(0, 0, 2, 1, 0x7F010203u);
    DrawQuad(2, 0, 4, 1, 0x80010203u);
    EXPECT_EQ(Read(target), (Pixels{0, 0, 0x80010203u, 0x80010203u}));
    target->Release();
}

} // namespace
