/*
 * Checks what the drawing context makes of its own state (clip, translation, colour, draw mode and
 * transform) without a rendering device. Most tests lay a Graphics over a RecordingImage, draw
 * through it, and compare the calls that arrive with figures worked out by hand. TakeCalls empties
 * the record, so it is taken once after the last draw of interest. Tests that need only the matrix
 * or the null case use no destination at all, and the copying test works on bare GraphicsState
 * objects.
 */
#include "base/Matrix4.h"
#include "base/Transform2D.h"
#include "graphics/ScratchPool.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The image gets a size and a cel grid but no pixels, which is enough because the recording
// destination never reads any. The caller owns the result.
Image* MakeImage(int width, int height, int rows = 1, int columns = 1) {
    Image* image = new Image(false);
    image->mWidth = width;
    image->mHeight = height;
    image->mRows = rows;
    image->mColumns = columns;
    return image;
}

TEST(GraphicsStateTest, NullDestinationHasAnEmptyClipAndIgnoresEveryCall) {
    // Nothing can be recorded without a destination, so apart from the clip the test passes by
    // running to its end.
    Graphics g(nullptr);
    ExpectRect(g.mClipRect, 0, 0, 0, 0);
    std::unique_ptr<Image> image(MakeImage(8, 8));
    FixedFont font;
    g.SetFont(&font);
    g.FillRect(0, 0, 10, 10);
    g.DrawImage(image.get(), 1, 1);
    g.SetBatching(true, 0);
    g.DrawImage(image.get(), 1, 1);
    g.SetOffscreen(true);
    g.DrawString("abc", 0, 0);
    g.SetOffscreen(false);
    g.SetBatching(false, 0);
    SUCCEED();
}

// The clip is kept in destination coordinates; setting it cannot reach past the destination
// and narrowing it can only shrink it.
TEST(GraphicsStateTest, ClipArithmetic) {
    RecordingImage dest(200, 100);
    Graphics g(&dest);
    ExpectRect(g.mClipRect, 0, 0, 200, 100);

    g.Translate(10, 20);
    // The translation is added first and the result cut to the destination: x runs from -50 + 10 =
    // -40 to 960 and becomes 0 to 200, and y likewise becomes 0 to 100.
    g.SetClipRect(-50, -50, 1000, 1000);
    ExpectRect(g.mClipRect, 0, 0, 200, 100);
    g.SetClipRect(Rect(5, 5, 30, 40));
    ExpectRect(g.mClipRect, 15, 25, 30, 40);

    g.ClipRect(0, 0, 500, 500); // larger: no change
    ExpectRect(g.mClipRect, 15, 25, 30, 40);
    // Moved by (10, 20) it starts at (20, 30). The old clip ends at x = 15 + 30 = 45, which leaves
    // a width of 25, while the height of 5.5 fits as it is.
    g.ClipRect(FRect(10, 10, 100, 5.5f));
    ExpectRect(g.mClipRect, 20, 30, 25, 5.5f);
    g.ClipRect(100, 100, 10, 10); // apart: nothing left
    ExpectRect(g.mClipRect, 0, 0, 0, 0);
    // Once empty, the clip stays empty under further narrowing; only SetClipRect or a restored
    // state can widen it.
    g.ClipRect(0, 0, 10, 10);
    EXPECT_EQ(g.mClipRect.width, 0);

    // A saved state brings the old clip back.
    Graphics h(&dest);
    const GraphicsState saved(h);
    h.ClipRect(1, 1, 2, 2);
    h.CopyState(saved);
    ExpectRect(h.mClipRect, 0, 0, 200, 100);
}

TEST(GraphicsStateTest, ImagesUseTheColourOnlyWhenColourising) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    std::unique_ptr<Image> image(MakeImage(8, 8));
    const Color red(255, 0, 0, 128);
    g.SetColor(red);
    // The colour is set but colourising is still off, so the image goes out in white while the
    // fill after it takes the colour.
    g.DrawImage(image.get(), 0, 0);
    g.FillRect(0, 0, 5, 5);
    g.SetColorizeImages(true);
    g.DrawImage(image.get(), 0, 0);
    const std::vector<SlotCall> calls = dest.TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].color, Color::White);
    EXPECT_EQ(calls[1].color, red);
    EXPECT_EQ(calls[2].color, red);
}

TEST(GraphicsStateTest, FillRectTruncatesAfterTranslationAndKeepsInsideTheClip) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.Translate(0.7f, 1.9f);
    // The corner (1.7, 2.9) truncates to (1, 2); rounding would have given (2, 3).
    g.FillRect(1, 1, 10, 10);
    g.ClipRect(2.5f, 2.5f, 5.9f, 50.0f); // clip (3.2, 4.4, 5.9, 50) truncates to (3, 4, 5, 50)
    // The fill covers x 1 to 11 and y 2 to 12. Cut by the truncated clip it begins at (3, 4), is
    // limited to the clip's width of 5, and keeps 12 - 4 = 8 rows.
    g.FillRect(Rect(1, 1, 10, 10));
    const std::vector<SlotCall> calls = dest.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rect, Rect(1, 2, 10, 10));
    EXPECT_EQ(calls[1].rect, Rect(3, 4, 5, 8));
}

TEST(GraphicsStateTest, OutlineIsAClosedPolylineAtTheOrigin) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.Translate(10, 20);
    g.DrawRectOutline(5, 3);
    const std::vector<SlotCall> calls = dest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].points.size(), 5u);
    // The far corner is the last pixel inside, 10 + 5 - 1 = 14 and 20 + 3 - 1 = 22, and the fifth
    // point repeats the first to close the line.
    const float expected[5][2] = {{10, 20}, {14, 20}, {14, 22}, {10, 22}, {10, 20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[0].points[i].x, expected[i][0]);
        EXPECT_EQ(calls[0].points[i].y, expected[i][1]);
    }
    EXPECT_TRUE(calls[0].hasClip);
}

TEST(GraphicsStateTest, CelsAreCutFromTheGridAndDrawnAtTheOrigin) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.Translate(5, 6);
    std::unique_ptr<Image> image(MakeImage(30, 20, 2, 3)); // cels of 10 x 10
    // With three columns, cel 5 is row 1, column 2, so its source begins at (20, 10). The calls
    // after it name cels outside the grid and must not reach the destination.
    g.DrawImageCel(image.get(), 5);
    g.DrawImageCel(image.get(), 6); // past the last row
    g.DrawImageCel(image.get(), -1);
    g.DrawImageCel(image.get(), 0, 3); // past the last column
    const std::vector<SlotCall> calls = dest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "BltF");
    ExpectRect(calls[0].source, 20, 10, 10, 10);
    EXPECT_EQ(calls[0].x, 5);
    EXPECT_EQ(calls[0].y, 6);
}

TEST(GraphicsStateTest, PlainTranslationTransformsDrawUnrotatedAboutTheCentre) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    std::unique_ptr<Image> image(MakeImage(20, 10));
    Transform2D t;
    t.Translate(3, 4);
    g.DrawImageTransformed(image.get(), t, FRect(0, 0, 20, 10), 50, 50);
    // Any rotation switches to the matrix slot, which receives the plain position 50; the
    // unrotated draw instead had the offset and half the image's size worked into its position.
    t.Rotate(0.5f);
    g.DrawImageTransformed(image.get(), t, FRect(0, 0, 20, 10), 50, 50);
    const std::vector<SlotCall> calls = dest.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, "BltF");
    EXPECT_EQ(calls[0].x, 50 + 3 - 10);
    EXPECT_EQ(calls[0].y, 50 + 4 - 5);
    EXPECT_EQ(calls[1].slot, "BltMatrix");
    EXPECT_EQ(calls[1].x, 50);
}

TEST(GraphicsStateTest, DrawModeIsFixedWhileOffscreen) {
    RecordingImage dest(50, 40);
    Graphics g(&dest);
    g.SetDrawMode(kDrawModeSubtractive);
    g.SetOffscreen(true);
    EXPECT_EQ(g.GetDrawMode(), kDrawModeAdditive);
    // A mode set while offscreen is held back: the group goes on adding up, and the new mode
    // applies once the group ends, in place of the earlier subtractive one.
    g.SetDrawMode(kDrawModeNormal);
    EXPECT_EQ(g.GetDrawMode(), kDrawModeAdditive);
    g.SetOffscreen(false);
    EXPECT_EQ(g.GetDrawMode(), kDrawModeNormal);
    // The pool is not owned by this context, so scratch images left by the group are released here
    // and do not carry over into other tests.
    DrainScratchPool();
}

// A second transform composes as given x current: the one set first acts on a point first.
TEST(GraphicsStateTest, TransformsCompose) {
    Graphics g(nullptr);
    Matrix4 shift;
    shift.Translate(10, 0, 0);
    Matrix4 stretch;
    stretch.Scale(2, 1, 1);
    g.SetTransform(shift);
    g.SetTransform(stretch);
    // In the other order the point would land on 1 x 2 + 10 = 12, so 22 proves which transform
    // acts first.
    const Vector3 p = g.mDrawState.mTransform.TransformPoint({1, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 22); // (1 + 10) x 2
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(GraphicsStateTest, CopyFromTakesTheMatrixOnlyWithATransform) {
    GraphicsState a;
    a.mDrawState.mTransform.Translate(5, 0, 0);
    a.mDrawState.mHasTransform = true;
    GraphicsState b;
    b.mDrawState.mTransform.Translate(7, 0, 0); // values without the flag
    GraphicsState target;
    target.CopyFrom(a);
    EXPECT_TRUE(target.mDrawState.mHasTransform);
    EXPECT_EQ(target.mDrawState.mTransform.m[3], 5);
    // The flag is copied but the matrix is not, so the target keeps the 5 from before. The matrix
    // means something only while mHasTransform is set; CopyAll takes it regardless.
    target.CopyFrom(b);
    EXPECT_FALSE(target.mDrawState.mHasTransform);
    EXPECT_EQ(target.mDrawState.mTransform.m[3], 5);
    target.CopyAll(b);
    EXPECT_EQ(target.mDrawState.mTransform.m[3], 7);
}

} // namespace
