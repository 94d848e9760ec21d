// The renderer's drawing operations, pixel by pixel: blend states of every draw mode, the
// draw-state and scissor caches, shapes, and the image draws with their matrices.

#include "base/Matrix4.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "tests/graphics/RendererFixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Takes one byte out of a packed ARGB value: shift 24 is alpha, 16 red, 8 green and 0 blue.
// Channel(0x80C86400, 16) gives 0xC8.
std::uint32_t Channel(std::uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// What the device writes for one pixel, from the blend equation of each mode.
std::uint32_t Expected(int mode, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    // The modes that weigh by alpha use the source's alpha for every channel, so it is read once
    // before the loop.
    const std::uint32_t sa = s >> 24;
    // Alpha goes through the same loop as the colours, as the last step with shift 24.
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = Channel(s, shift);
        const std::uint32_t dc = Channel(d, shift);
        std::uint32_t c = 0;
        switch (mode) {
        case kDrawModeNormal:
            // The source is already premultiplied and is added whole; only the destination is
            // weighed. For s = 0x80643200 over red 200, red is 100 plus 200 * 127 / 255.
            c = std::min(255u, sc + Mul255(dc, 255 - sa));
            break;
        case kDrawModeAdditive:
            c = std::min(255u, sc + dc);
            break;
        case kDrawModeMultiply:
        case kDrawModeNormalStraight:
            // Alpha has factors of its own: the source alpha counts whole, while the colours are
            // multiplied by it. With one pair of factors for both, alpha 128 would be weighed by
            // itself and add only about 64.
            c = shift == 24 ? std::min(255u, sa + Mul255(dc, 255 - sa))
                            : std::min(255u, Mul255(sc, sa) + Mul255(dc, 255 - sa));
            break;
        case kDrawModeSubtractive:
            // The channels are unsigned, so a larger source must give 0 here instead of wrapping
            // round. Alpha is subtracted too: 0xFF less 0x80 leaves 0x7F.
            c = dc > sc ? dc - sc : 0;
            break;
        case kDrawModeCopy:
            c = sc;
            break;
        }
        // Each case keeps c within 0 to 255, so a channel cannot spill into its neighbour's byte.
        out |= c << shift;
    }
    return out;
}

// A draw state with its defaults except for the mode, so a test's draws differ only in how they
// blend.
DrawState Mode(int mode) {
    DrawState state;
    state.mDrawMode = mode;
    return state;
}

} // namespace

// Gives each test a started renderer and a screen image cleared to 0, which is why the tests can
// expect 0 wherever they drew nothing. Fill sets a known background, At reads captured pixels, and
// RenderState asks the device what it was last told.
class D3DInterfaceDrawTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        // A fatal failure here keeps the test body from running, so the tests may use mScreen
        // without checking it.
        ASSERT_TRUE(StartRenderer());
        mScreen = mRenderer->GetScreenImage();
        mScreen->Clear();
    }

    // Writes an exact (premultiplied) pixel value over a rectangle of the screen.
    void Fill(const Rect& rect, std::uint32_t argb) {
        // Copy mode together with the premultiplied flag brings argb to the surface unchanged.
        // Without the flag a fill of 0x80402010 would have its colours halved by the conversion to
        // premultiplied.
        const DrawState copy = Mode(kDrawModeCopy);
        mScreen->FillRect(rect,
                          Color(static_cast<int>(Channel(argb, 16)), static_cast<int>(Channel(argb, 8)),
                                static_cast<int>(Channel(argb, 0)), static_cast<int>(argb >> 24), true),
                          &copy);
    }

    // Rows follow each other without padding, kWidth pixels each, so this only fits pixels
    // captured from the screen image.
    std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<std::size_t>(y * kWidth + x)];
    }

    // Reads from the device and not from the renderer's record, so a test can tell a state that
    // was really set from one the renderer only believes is set.
    DWORD RenderState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        mRenderer->mDevice->GetRenderState(state, &value);
        return value;
    }

    // Belongs to the renderer; the tests draw on it but do not delete it.
    Image* mScreen = nullptr;
};

// Draws a 2 x 2 image into the middle of a 4 x 4 background for each mode, and compares the result
// with the blend equation worked out on the CPU by Expected.
TEST_F(D3DInterfaceDrawTest, EveryDrawModeBlendsAsItsFactorsSay) {
    const std::uint32_t straight = 0x80C86400u;      // a half-transparent orange, straight alpha
    const std::uint32_t premultiplied = 0x80643200u; // the same, premultiplied
    // Over an opaque background, normal blending ends at alpha 255 whatever the source (128 +
    // 127). The half-transparent one shows whether the destination's alpha is weighed as well.
    const std::uint32_t destinations[] = {0xFFC86432u, 0x80402010u};
    struct Case {
        int mode;
        bool premultiply; // the image was loaded premultiplied
        // The mode whose equation the pixels must follow. It differs from the requested mode only
        // for the straight image drawn normally.
        int blendAs;
    };
    const Case cases[] = {
        {kDrawModeNormal, true, kDrawModeNormal},
        {kDrawModeAdditive, true, kDrawModeAdditive},
        // Multiply keeps the states of mode 6.
        {kDrawModeMultiply, true, kDrawModeMultiply},
        {kDrawModeSubtractive, true, kDrawModeSubtractive},
        {kDrawModeNormalStraight, false, kDrawModeNormalStraight},
        // A straight image drawn normally is drawn as mode 6.
        {kDrawModeNormal, false, kDrawModeNormalStraight},
        {kDrawModeCopy, true, kDrawModeCopy},
    };
    for (const Case& c : cases) {
        Image* source = MakeImage(2, 2, straight, c.premultiply);
        // The pixel value the blend starts from. In the multiply case it is the premultiplied one,
        // so its red 100 is weighed by alpha 128 once more and adds about 50.
        const std::uint32_t s = c.premultiply ? premultiplied : straight;
        for (std::uint32_t d : destinations) {
            // Painted anew for each draw, since the draw before has changed the middle pixels.
            Fill(Rect(0, 0, 4, 4), d);
            const DrawState state = Mode(c.mode);
            mScreen->Blt(source, 1, 1, FRect(0, 0, 2, 2), Color::White, &state);
            const std::vector<std::uint32_t> pixels = ScreenPixels();
            // The loops share the checks below, so a failure needs the mode and background to be
            // told apart.
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << std::hex << " over " << d);
            // (1, 1) and (2, 2) are opposite corners of the drawn image; (0, 0) and (3, 3) lie
            // just outside it and must keep the background.
            EXPECT_EQ(At(pixels, 1, 1), Expected(c.blendAs, s, d));
            EXPECT_EQ(At(pixels, 2, 2), Expected(c.blendAs, s, d));
            EXPECT_EQ(At(pixels, 0, 0), d);
            EXPECT_EQ(At(pixels, 3, 3), d);
        }
    }
}

// Looks at the states themselves: an opaque white source gives white under normal blending too, so
// its pixels would not show the difference.
TEST_F(D3DInterfaceDrawTest, MultiplyLeavesTheDeviceInTheStatesOfMode6) {
    Image* source = MakeImage(2, 2, 0xFFFFFFFFu);
    const DrawState state = Mode(kDrawModeMultiply);
    mScreen->Blt(source, 0, 0, FRect(0, 0, 2, 2), Color::White, &state);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    // Direct3D 9 ignores the two alpha factors below unless this is on. It lets alpha use ONE
    // while the colours use SRCALPHA.
    EXPECT_EQ(RenderState(D3DRS_SEPARATEALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLENDALPHA), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_DESTBLENDALPHA), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
}

// Overwrites a blend state directly on the device and then draws again. If the wrong value
// survives, the renderer skipped setting its states; if it is gone, they were applied again.
TEST_F(D3DInterfaceDrawTest, DrawStatesAreSetOnlyWhenTheyChange) {
    Image* premultiplied = MakeImage(2, 2, 0xFFFFFFFFu, true);
    Image* straight = MakeImage(2, 2, 0xFFFFFFFFu, false);
    const DrawState additive = Mode(kDrawModeAdditive);
    // Makes the additive states the ones the renderer has on record.
    mScreen->Blt(premultiplied, 0, 0, FRect(0, 0, 2, 2), Color::White, &additive);
    // Changed behind the renderer's back: a second identical draw does not set it again.
    mRenderer->mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    mScreen->Blt(premultiplied, 4, 0, FRect(0, 0, 2, 2), Color::White, &additive);
    // None of these draws uses ZERO as its source factor, so finding it here shows that the second
    // draw set nothing.
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ZERO));

    // A draw turned from mode 0 into mode 6 applies its states every time.
    const DrawState normal = Mode(kDrawModeNormal);
    // The image has straight alpha, so mode 0 is replaced by mode 6, whose source factor is
    // SRCALPHA.
    mScreen->Blt(straight, 0, 0, FRect(0, 0, 2, 2), Color::White, &normal);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    mRenderer->mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    mScreen->Blt(straight, 0, 0, FRect(0, 0, 2, 2), Color::White, &normal);
    // The same draw repeated, yet the ZERO is gone, unlike in the additive case above.
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    // And a premultiplied draw in mode 0 afterwards gets mode 0's states back.
    mScreen->Blt(premultiplied, 0, 0, FRect(0, 0, 2, 2), Color::White, &normal);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    // Mode 0 uses the same factors for colour and alpha, so the separate alpha factors of mode 6
    // must be switched off again.
    EXPECT_EQ(RenderState(D3DRS_SEPARATEALPHABLENDENABLE), static_cast<DWORD>(FALSE));
}

// A filled shape has no image for the overlay and soft light modes to work on, and is expected to
// come out as in normal mode.
TEST_F(D3DInterfaceDrawTest, ShapesInAShaderModeBlendNormally) {
    for (int mode : {kDrawModeOverlay, kDrawModeSoftLight}) {
        Fill(Rect(0, 0, 4, 4), 0xFF204060u);
        const DrawState additive = Mode(kDrawModeAdditive);
        // Drawn away from the tested pixel just to leave the device in additive states. A shape
        // that did not set its own states would then add up: red 0x80 + 0x20 = 0xA0, where normal
        // blending gives about 0x90.
        mScreen->FillRect(Rect(8, 8, 2, 2), Color(255, 255, 255), &additive);
        const DrawState shader = Mode(mode);
        mScreen->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 128), &shader);
        // 0x80800000 is the fill colour premultiplied: 255 * 128 / 255 = 128 for red.
        EXPECT_EQ(At(ScreenPixels(), 1, 1), Expected(kDrawModeNormal, 0x80800000u, 0xFF204060u)) << mode;
    }
}

TEST_F(D3DInterfaceDrawTest, ScissorFollowsTheClip) {
    Image* source = MakeImage(16, 16, 0xFFFFFFFFu);
    const DrawState normal = Mode(kDrawModeNormal);
    // Position and size, with fractions chosen so that the ways of rounding give different edges.
    const FRect clip(10.7f, 20.2f, 30.6f, 40.5f);
    mScreen->StretchBlt(source, FRect(0, 0, 16, 16), FRect(0, 0, 16, 16), clip, Color::White, &normal);
    EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), static_cast<DWORD>(TRUE));
    RECT scissor{};
    mRenderer->mDevice->GetScissorRect(&scissor);
    // The edges are cut to whole pixels after the size is added: 10.7 becomes 10, 10.7 + 30.6 =
    // 41.3 becomes 41, and 20.2 + 40.5 = 60.7 becomes 60. Cutting the width first would give a
    // right edge of 40.
    EXPECT_EQ(scissor.left, 10);
    EXPECT_EQ(scissor.top, 20);
    EXPECT_EQ(scissor.right, 41);
    EXPECT_EQ(scissor.bottom, 60);
    // A clip of the whole target is no clip.
    mScreen->StretchBlt(source, FRect(0, 0, 16, 16), FRect(0, 0, 16, 16), FRect(0, 0, kWidth, kHeight),
                        Color::White, &normal);
    // The test has to be switched off again, or the small rectangle of the first draw would go on
    // clipping this one.
    EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), static_cast<DWORD>(FALSE));
}

// The renderer must not rely on its record of the scissor rectangle once the render target has
// changed, even if the clip is equal to the last one.
TEST_F(D3DInterfaceDrawTest, TheSameClipStillClipsAfterAnotherRenderTarget) {
    Image* white = MakeImage(16, 16, 0xFFFFFFFFu);
    Image* red = MakeImage(16, 16, 0xFFFF0000u);
    Image* elsewhere = MakeImage(8, 8, 0u);
    const DrawState normal = Mode(kDrawModeNormal);
    const FRect clip(0, 0, 8, 8);
    mScreen->StretchBlt(white, FRect(0, 0, 16, 16), FRect(0, 0, 16, 16), clip, Color::White, &normal);
    // Rendering into another image resets the device's scissor rectangle; a clear leaves the
    // renderer's own record of it alone.
    elsewhere->ClearRect(Rect(0, 0, 8, 8));
    // Red instead of white, so that the pixels tell this draw from the first.
    mScreen->StretchBlt(red, FRect(0, 0, 16, 16), FRect(0, 0, 16, 16), clip, Color::White, &normal);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    EXPECT_EQ(At(pixels, 7, 7), 0xFFFF0000u);
    // Inside the 16 x 16 image but outside the clip. It would be red if the second draw had run
    // with the reset, full-size rectangle.
    EXPECT_EQ(At(pixels, 12, 12), 0u);
    // The first column to the right of the clip, which covers x from 0 to 7.
    EXPECT_EQ(At(pixels, 8, 0), 0u);
}

// A clear must not disturb the recorded states, since the next draw with the same mode and clip
// may not set them again.
TEST_F(D3DInterfaceDrawTest, ClearRectLeavesBlendAndScissorStates) {
    Image* source = MakeImage(4, 4, 0xFF000000u);
    const DrawState additive = Mode(kDrawModeAdditive);
    Fill(Rect(0, 0, 30, 30), 0xFF00FF00u);
    mScreen->StretchBlt(source, FRect(0, 0, 4, 4), FRect(0, 0, 4, 4), FRect(1, 1, 20, 20), Color::White,
                        &additive);
    const DWORD before[] = {RenderState(D3DRS_SRCBLEND), RenderState(D3DRS_DESTBLEND),
                            RenderState(D3DRS_SCISSORTESTENABLE)};
    // Makes sure the scissor test was on, so that equal values before and after mean something.
    EXPECT_EQ(before[2], static_cast<DWORD>(TRUE));
    mScreen->ClearRect(Rect(2, 2, 4, 4));
    const DWORD after[] = {RenderState(D3DRS_SRCBLEND), RenderState(D3DRS_DESTBLEND),
                           RenderState(D3DRS_SCISSORTESTENABLE)};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    EXPECT_EQ(At(pixels, 2, 2), 0u);
    // The last cleared pixel: the rectangle starts at 2 and is 4 wide, so it ends at 5, and (6, 6)
    // keeps the green.
    EXPECT_EQ(At(pixels, 5, 5), 0u);
    EXPECT_EQ(At(pixels, 6, 6), 0xFF00FF00u);
}

TEST_F(D3DInterfaceDrawTest, PolygonFillNeedsThreePointsAndDrawsOneFan) {
    const DrawState normal = Mode(kDrawModeNormal);
    const IntPoint two[] = {{0, 0}, {10, 10}};
    // The count is taken after the fixture's own clear, so only the polygon could raise it.
    const std::uint64_t draws = Stats().drawCalls;
    mScreen->PolyFill(two, 2, nullptr, Color(255, 0, 0), &normal, 0, 0);
    EXPECT_EQ(Stats().drawCalls, draws);

    std::vector<IntPoint> circle;
    for (int i = 0; i < 250; ++i) {
        // The points lie about half a pixel apart and are rounded, so neighbours can coincide:
        // points 1 and 2 both become (20, 1). Such empty triangles still count as primitives.
        const double angle = 2.0 * M_PI * i / 250.0;
        circle.push_back({static_cast<int>(std::lround(20 * std::cos(angle))),
                          static_cast<int>(std::lround(20 * std::sin(angle)))});
    }
    const D3D9DeviceStats before = Stats();
    // The circle is built around (0, 0); the last two arguments move its centre to (30, 24).
    mScreen->PolyFill(circle.data(), 250, nullptr, Color(255, 0, 0), &normal, 30, 24);
    const D3D9DeviceStats after = Stats();
    EXPECT_EQ(after.drawCalls, before.drawCalls + 1);
    // A fan of n points has n - 2 triangles, here 250 - 2, all within a single draw call.
    EXPECT_EQ(after.primitives, before.primitives + 248);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    EXPECT_EQ(At(pixels, 30, 24), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 30 + 15, 24), 0xFFFF0000u);
    // 22 pixels from the centre is beyond the radius of 20.
    EXPECT_EQ(At(pixels, 30 + 22, 24), 0u);
}

TEST_F(D3DInterfaceDrawTest, LinesAndOutlinesLightTheirEndPixels) {
    const DrawState normal = Mode(kDrawModeNormal);
    mScreen->DrawLine(2, 2, 6, 2, Color(255, 255, 255), &normal);
    mScreen->PolyLine({{2, 4}, {6, 4}}, nullptr, Color(255, 255, 255), &normal);
    mScreen->DrawRect(Rect(10, 10, 3, 2), Color(0, 0, 255), &normal);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // A single line includes both of its ends: from 2 to 6 is five pixels.
    for (int x = 2; x <= 6; ++x)
        EXPECT_EQ(At(pixels, x, 2), 0xFFFFFFFFu) << x;
    EXPECT_EQ(At(pixels, 7, 2), 0u);
    // A strip leaves its last pixel out.
    EXPECT_EQ(At(pixels, 5, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 6, 4), 0u);
    // The outline covers (width + 1) x (height + 1) pixels and not its inside.
    int lit = 0;
    // Scans one pixel further than the outline on each side, so stray pixels would raise the
    // count.
    for (int y = 9; y <= 13; ++y)
        for (int x = 9; x <= 14; ++x)
            lit += At(pixels, x, y) == 0xFF0000FFu;
    // A 4 x 3 block less its inside of 2 x 1 leaves 10 pixels.
    EXPECT_EQ(lit, 4 * 3 - 2);
    EXPECT_EQ(At(pixels, 13, 12), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 11, 11), 0u);
}

TEST_F(D3DInterfaceDrawTest, AnOutlineWithoutHeightLightsEachPixelOnce) {
    // A background that is not black, so that additive drawing shows how often a pixel was hit.
    Fill(Rect(0, 0, 8, 4), 0xFF101010u);
    const DrawState additive = Mode(kDrawModeAdditive);
    // Its sides have height -1: they cover nothing, and the one row is drawn twice, not four times.
    mScreen->DrawRect(Rect(1, 1, 4, 0), Color(16, 16, 16), &additive);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // 0x10 from the background and twice 0x10 from the outline. Four hits would give 0x50.
    EXPECT_EQ(At(pixels, 1, 1), 0xFF303030u);
    EXPECT_EQ(At(pixels, 5, 1), 0xFF303030u);
    EXPECT_EQ(At(pixels, 1, 0), 0xFF101010u);
    EXPECT_EQ(At(pixels, 1, 2), 0xFF101010u);
}

// Stretches to twice the width and half the height, and checks the pixels on both sides of each
// edge. A shift of a single pixel in the mapping would show here.
TEST_F(D3DInterfaceDrawTest, StretchMapsTheSourceCornerOntoTheDestinationCorner) {
    Image* target = MakeImage(256, 64, 0u);
    Image* source = MakeImage(100, 50, 0xFFFFFFFFu);
    const DrawState normal = Mode(kDrawModeNormal);
    target->StretchBlt(source, FRect(10, 20, 200, 25), FRect(0, 0, 100, 50), FRect(0, 0, 256, 64),
                       Color::White, &normal);
    const std::vector<std::uint32_t> pixels = Pixels(target);
    // The fixture's At counts rows of kWidth pixels; this target is 256 wide.
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 256 + x)]; };
    EXPECT_EQ(at(10, 20), 0xFFFFFFFFu);
    // The last covered pixel: 10 + 200 - 1 = 209 and 20 + 25 - 1 = 44.
    EXPECT_EQ(at(209, 44), 0xFFFFFFFFu);
    EXPECT_EQ(at(210, 44), 0u);
    EXPECT_EQ(at(209, 45), 0u);
    EXPECT_EQ(at(9, 20), 0u);
    EXPECT_EQ(at(10, 19), 0u);
}

TEST_F(D3DInterfaceDrawTest, MirrorAndRotationMapSourcePixels) {
    // Four different opaque colours, so each result pixel can be traced to its source pixel.
    const std::uint32_t a = 0xFFFF0000u, b = 0xFF00FF00u, c = 0xFF0000FFu, d = 0xFFFFFFFFu;
    Image* row = MakeImage(4, 1, std::vector<std::uint32_t>{a, b, c, d});
    Image* square = MakeImage(2, 2, std::vector<std::uint32_t>{a, b, c, d});
    const DrawState normal = Mode(kDrawModeNormal);
    mScreen->BltMirror(row, 10, 5, FRect(0, 0, 4, 1), Color::White, &normal);
    // Half a turn about (1, 1), the middle of the 2 x 2 image, keeps it in place and swaps
    // opposite corners: a, b over c, d becomes d, c over b, a.
    mScreen->BltRotated(square, 20, 10, FRect(0, 0, 2, 2), FRect(0, 0, kWidth, kHeight), Color::White,
                        &normal, static_cast<float>(M_PI), 1, 1);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // The pixels on either side of the row stay empty, so mirroring has not moved it.
    EXPECT_EQ(At(pixels, 9, 5), 0u);
    EXPECT_EQ(At(pixels, 10, 5), d);
    EXPECT_EQ(At(pixels, 11, 5), c);
    EXPECT_EQ(At(pixels, 12, 5), b);
    EXPECT_EQ(At(pixels, 13, 5), a);
    EXPECT_EQ(At(pixels, 14, 5), 0u);
    EXPECT_EQ(At(pixels, 20, 10), d);
    EXPECT_EQ(At(pixels, 21, 10), c);
    EXPECT_EQ(At(pixels, 20, 11), b);
    EXPECT_EQ(At(pixels, 21, 11), a);
}

TEST_F(D3DInterfaceDrawTest, ClippedAndTransformedImageDraws) {
    Image* source = MakeImage(4, 4, 0xFFFFFFFFu);
    const DrawState normal = Mode(kDrawModeNormal);
    // Trimmed on the CPU against the clip.
    mScreen->BltF(source, 2, 2, FRect(0, 0, 4, 4), FRect(3, 3, 10, 10), Color::White, &normal);
    // Under a transform: the view transform moves it, the scissor clips it.
    DrawState moved = normal;
    moved.mHasTransform = true;
    moved.mTransform.Translate(20, 0, 0);
    // The image lands at x = 10 + 20 = 30, so it spans 30 to 33 and 20 to 23, and the clip leaves
    // 30 to 31 and 20 to 21.
    mScreen->BltF(source, 10, 20, FRect(0, 0, 4, 4), FRect(0, 0, 32, 22), Color::White, &moved);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // The first draw covers 2 to 5 and the clip starts at 3, so 3 to 5 is lit in both directions.
    EXPECT_EQ(At(pixels, 2, 2), 0u);
    EXPECT_EQ(At(pixels, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 6, 5), 0u);
    EXPECT_EQ(At(pixels, 30, 20), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 31, 21), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 29, 20), 0u);
    // The clip applies to the moved position. Clipped where it stood before the move, x from 10 to
    // 13, the image would have kept this column.
    EXPECT_EQ(At(pixels, 32, 20), 0u);
    EXPECT_EQ(At(pixels, 30, 22), 0u);
}

TEST_F(D3DInterfaceDrawTest, ColourisedImagesAreMultipliedByTheColour) {
    Image* source = MakeImage(2, 2, 0xFFFFFFFFu);
    const DrawState normal = Mode(kDrawModeNormal);
    mScreen->Blt(source, 0, 0, FRect(0, 0, 2, 2), Color(255, 0, 0, 128), &normal);
    // White times the premultiplied colour is the colour itself, and over the cleared screen it
    // stays as it is.
    EXPECT_EQ(At(ScreenPixels(), 0, 0), 0x80800000u);
}
