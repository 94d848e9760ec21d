#include "base/Matrix4.h"
#include "graphics/ScratchPool.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

class GraphicsBatchTest : public ::testing::Test {
protected:
    GraphicsBatchTest() : mDest(200, 100) {
        for (auto& image : mImages) {
            image = std::make_unique<Image>(false);
            image->mWidth = 16;
            image->mHeight = 16;
        }
        // By address, as the batch orders them.
        std::sort(mImages.begin(), mImages.end(),
                  [](const std::unique_ptr<Image>& a, const std::unique_ptr<Image>& b) {
                      return a.get() < b.get();
                  });
    }
    ~GraphicsBatchTest() override { DrainScratchPool(); }

    Image* Low() { return mImages[0].get(); }
    Image* High() { return mImages[1].get(); }

    RecordingImage mDest;
    std::array<std::unique_ptr<Image>, 2> mImages;
};

TEST_F(GraphicsBatchTest, QueuedQuadsAreTrimmedToTheClipOrDropped) {
    Graphics g(&mDest);
    g.Translate(5, 5);
    g.ClipRect(5, 5, 20, 20); // (10, 10, 20, 20)
    g.SetBatching(true, 0);
    g.DrawImage(Low(), 8, 8);   // inside
    g.DrawImage(Low(), 15, 0);  // top and right cut: at (20, 5), 16 x 16
    g.DrawImage(Low(), 100, 0); // outside
    g.DrawImage(Low(), 0, 25);  // touches the clip's bottom edge only
    EXPECT_TRUE(mDest.TakeCalls().empty());
    g.SetBatching(false, 0);

    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "DrawTriangles");
    ASSERT_EQ(calls[0].quads.size(), 2u);
    const BatchQuad& inside = calls[0].quads[0];
    EXPECT_EQ(inside.mKind, 1);
    EXPECT_EQ(inside.mX, 13);
    EXPECT_EQ(inside.mY, 13);
    ExpectRect(inside.mSource, 0, 0, 16, 16);
    const BatchQuad& cut = calls[0].quads[1];
    EXPECT_EQ(cut.mX, 20);
    EXPECT_EQ(cut.mY, 10);
    ExpectRect(cut.mSource, 0, 5, 10, 11);
}

TEST_F(GraphicsBatchTest, SecondImageSourceIsTrimmedInProportion) {
    Graphics g(&mDest);
    g.ClipRect(0, 0, 8, 100);
    g.SetBatching(true, 0);
    // The second source is twice the size of the first, so it loses twice as much.
    g.DrawImageClippedF(Low(), 4, 0, FRect(0, 0, 16, 16), High(), FRect(2, 2, 32, 32));
    g.FlushBatch();
    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "DrawTrianglesTwoTextures");
    EXPECT_EQ(calls[0].second, High());
    ASSERT_EQ(calls[0].pairQuads.size(), 1u);
    ExpectRect(calls[0].pairQuads[0].mSource, 0, 0, 4, 16);
    ExpectRect(calls[0].pairQuads[0].mSecondSource, 2, 2, 8, 32);

    // Not batching, the clip applies too.
    g.SetBatching(false, 0);
    g.DrawImageClippedF(Low(), 4, 0, FRect(0, 0, 16, 16), High(), FRect(2, 2, 32, 32));
    const std::vector<SlotCall> direct = mDest.TakeCalls();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].slot, "BltWithSecondImageClipped");
    ExpectRect(direct[0].clip, 0, 0, 8, 100);
}

// Depths ascending, then modes ascending, then images by address, whatever the call order;
// the context's draw mode comes back afterwards.
TEST_F(GraphicsBatchTest, FlushOrderIsDepthThenModeThenImage) {
    Graphics g(&mDest);
    g.SetBatching(true, 1);
    g.SetDrawMode(kDrawModeSubtractive);
    g.DrawImage(High(), 0, 0); // depth 1, mode 5
    g.SetDrawMode(kDrawModeAdditive);
    g.DrawImage(High(), 1, 0); // depth 1, mode 1
    g.DrawImage(Low(), 2, 0);  // depth 1, mode 1
    g.SetBatching(true, -1);
    g.DrawImage(High(), 3, 0); // depth 0, mode 1
    g.SetDrawMode(kDrawModeMultiply);
    g.DrawImage(High(), 4, 0);
    g.SetBatching(false, 0);

    struct Expected {
        Image* image;
        int mode;
        float x;
    };
    const Expected expected[] = {
        {High(), kDrawModeAdditive, 3}, {High(), kDrawModeMultiply, 4},    {Low(), kDrawModeAdditive, 2},
        {High(), kDrawModeAdditive, 1}, {High(), kDrawModeSubtractive, 0},
    };
    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].image, expected[i].image);
        EXPECT_EQ(calls[i].state.mDrawMode, expected[i].mode);
        ASSERT_EQ(calls[i].quads.size(), 1u);
        EXPECT_EQ(calls[i].quads[0].mX, expected[i].x);
    }
    EXPECT_EQ(g.GetDrawMode(), kDrawModeMultiply);
}

TEST_F(GraphicsBatchTest, ManyQuadsOfOneImageAreOneCall) {
    Graphics g(&mDest);
    g.SetBatching(true, 0);
    for (int i = 0; i < 500; ++i)
        g.DrawImage(Low(), i % 100, i / 100);
    g.FlushBatch();
    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].quads.size(), 500u);
}

// Queued quads are drawn with the context's state at the flush, so they go out before the
// transform, cull flag or shader program changes; a transformed quad that the clip cuts is not
// queued but drawn at once, clipped by the renderer, with its own transform.
TEST_F(GraphicsBatchTest, TransformedQuadsKeepTheirOwnStateAndClip) {
    Graphics g(&mDest);
    g.SetBatching(true, 0);
    g.DrawImage(Low(), 1, 1);
    Matrix4 m;
    m.Translate(3, 0, 0);
    g.SetTransform(m);
    std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].state.mHasTransform);

    g.ClipRect(0, 0, 50, 50);
    g.DrawImage(High(), 2, 2);
    calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "BltF");
    EXPECT_TRUE(calls[0].state.mHasTransform);
    ExpectRect(calls[0].clip, 0, 0, 50, 50);

    // A draw with a second image takes the clip along the same way.
    g.DrawImageClippedF(Low(), 2, 2, FRect(0, 0, 16, 16), High(), FRect(0, 0, 16, 16));
    calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "BltWithSecondImageClipped");
    EXPECT_TRUE(calls[0].state.mHasTransform);
    ExpectRect(calls[0].clip, 0, 0, 50, 50);

    // With the whole destination as clip there is nothing to cut: queued, and flushed under the
    // transform when the cull flag changes.
    Graphics whole(&mDest);
    whole.SetBatching(true, 0);
    whole.SetTransform(m);
    whole.DrawImage(High(), 2, 2);
    EXPECT_TRUE(mDest.TakeCalls().empty());
    whole.SetCullFlag(true);
    calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "DrawTriangles");
    EXPECT_TRUE(calls[0].state.mHasTransform);
    EXPECT_FALSE(calls[0].state.mCull);

    // Restoring a state with another transform flushes first as well.
    whole.DrawImage(High(), 2, 2);
    GraphicsState restore;
    restore.mBatching = true;
    restore.mClipRect = whole.mClipRect;
    whole.CopyState(restore);
    calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].state.mHasTransform);
    EXPECT_TRUE(calls[0].state.mCull);
}

TEST_F(GraphicsBatchTest, MatrixDrawsQueueOnlyWhenTheClipCannotCutThem) {
    Matrix4 turn;
    turn.RotateZ(0.3f);
    Graphics g(&mDest);
    g.SetBatching(true, 0);
    g.DrawImageMatrix(Low(), turn, FRect(0, 0, 16, 16), 50, 50); // whole-destination clip
    g.ClipRect(20, 20, 60, 60);
    g.DrawImageMatrix(Low(), turn, FRect(0, 0, 16, 16), 50, 50); // corners well inside
    EXPECT_TRUE(mDest.TakeCalls().empty());
    g.DrawImageMatrix(High(), turn, FRect(0, 0, 16, 16), 25, 50); // a corner outside
    std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, "DrawTriangles");
    ASSERT_EQ(calls[0].quads.size(), 2u);
    EXPECT_EQ(calls[0].quads[0].mKind, 0);
    EXPECT_FLOAT_EQ(calls[0].quads[0].mMatrix[0], turn.m[0]);
    EXPECT_EQ(calls[1].slot, "BltMatrix");
    ExpectRect(calls[1].clip, 20, 20, 60, 60);
}

TEST_F(GraphicsBatchTest, ProgramChangeAndRestoringANonBatchingStateFlush) {
    Graphics g(&mDest);
    const GraphicsState unbatched(g);
    g.SetBatching(true, 0);
    g.DrawImage(Low(), 0, 0);
    g.SetShaderProgram(nullptr); // unchanged: no flush
    EXPECT_TRUE(mDest.TakeCalls().empty());
    g.SetShaderProgram(reinterpret_cast<ShaderProgram*>(0x10));
    EXPECT_EQ(mDest.TakeCalls().size(), 1u);
    g.DrawImage(Low(), 0, 0);
    g.CopyState(unbatched);
    EXPECT_EQ(mDest.TakeCalls().size(), 1u);
    EXPECT_FALSE(g.mBatching);
}

// A copy starts with an empty batch and does not own the offscreen redirect, so neither the
// queued quads nor the composite are drawn twice and the scratch image goes back to the pool
// once.
TEST_F(GraphicsBatchTest, CopiesDoNotDrawTwice) {
    {
        Graphics g(&mDest);
        g.SetBatching(true, 0);
        g.DrawImage(Low(), 0, 0);
        {
            Graphics copy(g);
            EXPECT_TRUE(copy.mBatching);
            copy.DrawImage(High(), 1, 1);
        }
        std::vector<SlotCall> calls = mDest.TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, High());
        g.SetBatching(false, 0);
        calls = mDest.TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, Low());
    }
    EXPECT_TRUE(mDest.TakeCalls().empty());

    DrainScratchPool();
    {
        Graphics g(&mDest);
        g.SetOffscreen(true);
        ImageInterface* scratch = g.mDestination;
        EXPECT_NE(scratch, &mDest);
        {
            Graphics copy(g);
            EXPECT_EQ(copy.mDestination, scratch);
        }
        EXPECT_TRUE(mDest.TakeCalls().empty());
        EXPECT_EQ(PooledImageCount(), 0);
    }
    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "Blt");
    EXPECT_EQ(calls[0].state.mDrawMode, kDrawModeNormal);
    EXPECT_EQ(calls[0].color, Color::White);
    ExpectRect(calls[0].source, 0, 0, 200, 100);
    EXPECT_EQ(PooledImageCount(), 1);
}

// Quads queued before the redirect go to the real destination, those queued inside it into the
// scratch image before it is composited.
TEST_F(GraphicsBatchTest, OffscreenSwitchesFlushTheBatchIntoTheRightDestination) {
    Graphics g(&mDest);
    g.SetBatching(true, 0);
    g.DrawImage(Low(), 0, 0);
    g.SetOffscreen(true);
    std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state.mDrawMode, kDrawModeNormal);
    g.DrawImage(High(), 0, 0);
    g.SetOffscreen(false);
    calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "Blt");
    EXPECT_TRUE(g.mBatch.Empty());
}

TEST_F(GraphicsBatchTest, PooledImagesAreReusedLastInFirstOutAndGrown) {
    DrainScratchPool();
    Image* a = GetPooledImage(10, 10);
    Image* b = GetPooledImage(20, 5);
    ReturnPooledImage(a);
    ReturnPooledImage(b);
    Image* again = GetPooledImage(8, 8); // b, too low: resized to exactly 8 x 8
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->mWidth, 8);
    EXPECT_EQ(again->mHeight, 8);
    Image* next = GetPooledImage(4, 4); // a, large enough: kept
    EXPECT_EQ(next, a);
    EXPECT_EQ(next->mWidth, 10);
    ReturnPooledImage(again);
    ReturnPooledImage(next);
    EXPECT_EQ(PooledImageCount(), 2);
    DrainScratchPool();
    EXPECT_EQ(PooledImageCount(), 0);
}

} // namespace
