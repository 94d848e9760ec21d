// Textured geometry over texture pieces: images cut into several pieces draw seamlessly, batches
// cost one device draw per piece, and the triangle, two-texture and grid draws.

#include "base/Matrix4.h"
#include "graphics/Image.h"
#include "graphics/TextureLimits.h"
#include "graphics/TexturePieces.h"
#include "tests/graphics/RendererFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

DrawState Mode(int mode) {
    DrawState state;
    state.mDrawMode = mode;
    return state;
}

// Red carries x, green carries y and blue mixes the two, so a pixel drawn from the wrong row or
// column shows up in a plain comparison. At (10, 2) the blue is 10 * 7 + 2 * 3 = 76, giving
// 0xFF0A024C. Each channel keeps eight bits, so the picture repeats every 256 pixels. Alpha is
// full throughout.
std::vector<std::uint32_t> Pattern(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] =
                0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 |
                static_cast<std::uint32_t>(y & 0xFF) << 8 |
                static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF);
    return pixels;
}

// Starts from the default adapter and narrows it. The conditional flag is cleared in both cases,
// because together with the power-of-two flag it would still permit other sizes under conditions.
// With powerOfTwo false the default's own power-of-two flag is left as it is. The result has to go
// to D3D9SetAdapters before StartRenderer for the renderer to start under these limits.
D3D9Adapter LimitedAdapter(bool powerOfTwo, DWORD maxSide, DWORD aspect) {
    D3D9Adapter adapter = D3D9DefaultAdapter();
    if (powerOfTwo) adapter.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    adapter.caps.TextureCaps &= ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    adapter.caps.MaxTextureWidth = maxSide;
    adapter.caps.MaxTextureHeight = maxSide;
    adapter.caps.MaxTextureAspectRatio = aspect;
    return adapter;
}

} // namespace

class TexturePiecesDrawTest : public RendererFixture {
protected:
    // The draws take the state by address and these two are shared within a test, so they are
    // const; a test needing a changed state copies one first, as the transform test does.
    const DrawState mCopy = Mode(kDrawModeCopy);
    const DrawState mNormal = Mode(kDrawModeNormal);
};

TEST_F(TexturePiecesDrawTest, AnImageOfSeveralPiecesDrawsSeamlessly) {
    D3D9SetAdapters({LimitedAdapter(true, 2048, 8)});
    ASSERT_TRUE(StartRenderer());
    const std::vector<std::uint32_t> pattern = Pattern(300, 200);
    Image* source = MakeImage(300, 200, pattern);
    Image* target = MakeImage(300, 200, 0u);
    // The pieces are made here explicitly so that they can be counted before anything is drawn.
    ASSERT_TRUE(mRenderer->EnsureTextures(source));
    ASSERT_EQ(source->mTexturePieces->mPieces.size(), 2u);
    const std::uint64_t draws = Stats().drawCalls;
    target->Blt(source, 0, 0, FRect(0, 0, 300, 200), Color::White, &mCopy);
    // One draw per piece. The pixel comparison that follows covers the whole target, so a gap, an
    // overlap or a shift where the pieces meet fails it.
    EXPECT_EQ(Stats().drawCalls, draws + 2);
    EXPECT_EQ(Pixels(target), pattern);

    // Nothing for an empty source.
    target->Blt(source, 0, 0, FRect(10, 10, 0, 50), Color::White, &mCopy);
    EXPECT_EQ(Stats().drawCalls, draws + 2);
}

TEST_F(TexturePiecesDrawTest, BatchedQuadsAreOneDrawPerPiece) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(2, 2, 0xFFFF0000u);
    std::vector<BatchQuad> quads(500);
    for (int i = 0; i < 500; ++i) {
        BatchQuad& quad = quads[static_cast<std::size_t>(i)];
        quad.mKind = 1;
        // The quads are 2 pixels square and laid edge to edge, 32 to a row, so a row spans 64
        // pixels. Quad 479 is 14 * 32 + 31 and lands at (62, 28).
        quad.mX = static_cast<float>((i % 32) * 2);
        quad.mY = static_cast<float>((i / 32) * 2);
        quad.mSource = FRect(0, 0, 2, 2);
        quad.mColor = Color::White;
    }
    // A matrix quad is placed about its centre.
    BatchQuad& centred = quads.back();
    centred.mKind = 0;
    centred.mX = 40;
    centred.mY = 40;
    Matrix4 identity;
    // The identity leaves only the placement to test: a 2 by 2 quad centred on (40, 40) covers
    // pixels 39 and 40 each way, which is why (41, 41) is expected to stay empty.
    std::copy(identity.m, identity.m + 16, centred.mMatrix);

    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    const D3D9DeviceStats before = Stats();
    screen->DrawTriangles(source, quads, &mNormal);
    const D3D9DeviceStats after = Stats();
    EXPECT_EQ(after.drawCalls, before.drawCalls + 1);
    // Two triangles for each of the 500 quads; both kinds of quad share the single draw.
    EXPECT_EQ(after.primitives, before.primitives + 1000);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // The far corner of quad 479, the last one in its row.
    EXPECT_EQ(pixels[static_cast<std::size_t>(29 * kWidth + 63)], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(39 * kWidth + 39)], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(40 * kWidth + 40)], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(41 * kWidth + 41)], 0u);
}

// A quad has four vertices, so 16384 quads use 65536 of them, all that a 16-bit index can address.
// The one quad more forces a second draw.
TEST_F(TexturePiecesDrawTest, BatchesPastTheSixteenBitIndexRangeAreSplit) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(2, 2, 0xFF00FF00u);
    std::vector<BatchQuad> quads(16385);
    for (BatchQuad& quad : quads) {
        quad.mSource = FRect(0, 0, 2, 2);
        quad.mColor = Color::White;
        quad.mX = 100; // off the screen
    }
    // Only the last quad is visible, and it belongs to the second draw. The pixel check therefore
    // fails if the indices or vertices of that draw are wrong, even when the counts are right.
    quads.back().mX = 4;
    quads.back().mY = 4;
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    const D3D9DeviceStats before = Stats();
    screen->DrawTriangles(source, quads, &mNormal);
    EXPECT_EQ(Stats().drawCalls, before.drawCalls + 2);
    // The quads off the screen are still submitted and counted; the batch does not drop them.
    EXPECT_EQ(Stats().primitives, before.primitives + 2 * 16385);
    EXPECT_EQ(ScreenPixels()[static_cast<std::size_t>(5 * kWidth + 5)], 0xFF00FF00u);
}

TEST_F(TexturePiecesDrawTest, TwoTextureDrawsMultiplyBySecondImage) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(4, 4, 0xFFFFFFFFu);
    std::vector<std::uint32_t> maskPixels(16, 0xFFFFFFFFu);
    // The mask's right half is fully transparent, so columns 2 and 3 of the source must vanish
    // wherever the mask is applied.
    for (int y = 0; y < 4; ++y)
        maskPixels[static_cast<std::size_t>(y * 4 + 2)] = maskPixels[static_cast<std::size_t>(y * 4 + 3)] = 0;
    Image* mask = MakeImage(4, 4, maskPixels);
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    screen->BltWithSecondImage(source, 0, 0, FRect(0, 0, 4, 4), mask, FRect(0, 0, 4, 4), Color::White,
                               &mNormal);
    // Clipped: both sources trimmed alike, so the mask stays where it was.
    screen->BltWithSecondImageClipped(source, 10, 0, FRect(0, 0, 4, 4), FRect(11, 0, 10, 10), mask,
                                      FRect(0, 0, 4, 4), Color::White, &mNormal);
    // The batched form of the same draw. The three results sit at x 0, 10 and 20, far enough apart
    // for one read of the screen to check them all.
    std::vector<BatchPairQuad> pairs(1);
    pairs[0].mX = 20;
    pairs[0].mSource = FRect(0, 0, 4, 4);
    pairs[0].mSecondSource = FRect(0, 0, 4, 4);
    pairs[0].mColor = Color::White;
    screen->DrawTrianglesTwoTextures(source, mask, pairs, &mNormal);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    for (int x0 : {0, 10, 20}) {
        SCOPED_TRACE(x0);
        EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + x0 + 1)], 0xFFFFFFFFu);
        // For the clipped draw this is pixel 12. The clip starts at 11 and removes one column from
        // both images, so mask column 2 still falls on 12. Were only the source trimmed, the
        // opaque mask column 1 would land there and the pixel would be white.
        EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + x0 + 2)], 0u);
        EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + x0 + 3)], 0u);
    }
    EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + 0)], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + 10)], 0u); // clipped away
}

// Under a transform the clip cannot trim the quad's rectangle; the scissor cuts it instead.
TEST_F(TexturePiecesDrawTest, TransformedTwoTextureDrawStaysInsideTheClip) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(4, 4, 0xFFFFFFFFu);
    Image* mask = MakeImage(4, 4, 0xFFFFFFFFu);
    // The translation moves the quad from columns 0 to 3 to columns 8 to 11, while the clip ends
    // before column 10. Untransformed, the quad lies wholly inside the clip, so trimming its
    // rectangle would cut nothing and columns 10 and 11 would be drawn.
    DrawState moved = mNormal;
    moved.mHasTransform = true;
    moved.mTransform.Translate(8, 0, 0);
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    screen->BltWithSecondImageClipped(source, 0, 0, FRect(0, 0, 4, 4), FRect(0, 0, 10, 10), mask,
                                      FRect(0, 0, 4, 4), Color::White, &moved);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // Runs past column 11, where the moved quad ends, so both the place it left and the part cut
    // off are checked.
    for (int x = 0; x < 14; ++x) {
        SCOPED_TRACE(x);
        const bool drawn = x >= 8 && x < 10;
        EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + x)], drawn ? 0xFFFFFFFFu : 0u);
    }
}

TEST_F(TexturePiecesDrawTest, TrianglesTakeTheDefaultColourForColourZero) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(4, 4, 0xFFFFFFFFu);
    // Each vertex is x, y, u, v and colour. The texture coordinates are fractions of the whole
    // image, so 1 is its far edge whatever its size; here 4 pixels are stretched over 8.
    TexturedTriangle triangles[2];
    // Two triangles over 8 x 8 pixels at (4, 4); the second one carries its own colour.
    triangles[0].v[0] = {0, 0, 0, 0, 0};
    triangles[0].v[1] = {8, 0, 1, 0, 0};
    triangles[0].v[2] = {0, 8, 0, 1, 0};
    triangles[1].v[0] = {8, 0, 1, 0, 0xFF00FF00u};
    triangles[1].v[1] = {8, 8, 1, 1, 0xFF00FF00u};
    triangles[1].v[2] = {0, 8, 0, 1, 0xFF00FF00u};
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    screen->BltTrianglesTex(source, triangles, 2, FRect(0, 0, kWidth, kHeight), Color(255, 0, 0), &mNormal, 4,
                            4);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // Relative to the offset (4, 4) this is (1, 1), on the first triangle's side of the diagonal x
    // + y = 8. The next check, at (6, 6), is on the second's, and (12, 12) is just outside both.
    EXPECT_EQ(pixels[static_cast<std::size_t>(5 * kWidth + 5)], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(10 * kWidth + 10)], 0xFF00FF00u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(12 * kWidth + 12)], 0u);
}

// Each triangle spans both pieces, so it has to be drawn from both, with its image-wide
// coordinates turned into those of each piece.
TEST_F(TexturePiecesDrawTest, TrianglesAcrossPiecesShowEachPiecesPixels) {
    D3D9SetAdapters({LimitedAdapter(false, 8, 0)});
    ASSERT_TRUE(StartRenderer());
    ASSERT_EQ(gTextureLimits.mMaxWidth, 8);
    // The colour changes at x = 8, exactly where the 8-pixel limit cuts the image, so texels taken
    // from the wrong piece have the wrong colour.
    std::vector<std::uint32_t> halves(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            halves[static_cast<std::size_t>(y * 16 + x)] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    Image* source = MakeImage(16, 8, halves);
    ASSERT_TRUE(mRenderer->EnsureTextures(source));
    ASSERT_EQ(source->mTexturePieces->mPieces.size(), 2u);
    TexturedTriangle triangles[2];
    triangles[0].v[0] = {0, 0, 0, 0, 0};
    triangles[0].v[1] = {16, 0, 1, 0, 0};
    triangles[0].v[2] = {0, 8, 0, 1, 0};
    triangles[1].v[0] = {16, 0, 1, 0, 0};
    triangles[1].v[1] = {16, 8, 1, 1, 0};
    triangles[1].v[2] = {0, 8, 0, 1, 0};
    Image* target = MakeImage(16, 8, 0u);
    target->BltTrianglesTex(source, triangles, 2, FRect(0, 0, 16, 8), Color::White, &mCopy, 0, 0);
    EXPECT_EQ(Pixels(target), halves);
}

TEST_F(TexturePiecesDrawTest, GridDrawIsOneIndexedDraw) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(8, 6, 0xFFFFFFFFu);
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    const D3D9DeviceStats before = Stats();
    screen->BltMatrixVertices(source, Matrix4(), FRect(0, 0, 8, 6), 4, 3, FRect(0, 0, kWidth, kHeight),
                              Color::White, &mNormal, 20, 20);
    const D3D9DeviceStats after = Stats();
    EXPECT_EQ(after.drawCalls, before.drawCalls + 1);
    // 4 by 3 cells of two triangles each.
    EXPECT_EQ(after.primitives, before.primitives + 24);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // Centred at (20, 20): pixels 16..23 by 17..22.
    EXPECT_EQ(pixels[static_cast<std::size_t>(17 * kWidth + 16)], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[static_cast<std::size_t>(22 * kWidth + 23)], 0xFFFFFFFFu);
    // This and the next check look one row above and one column right of the grid.
    EXPECT_EQ(pixels[static_cast<std::size_t>(16 * kWidth + 16)], 0u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(17 * kWidth + 24)], 0u);
}

// A source over several pieces: one grid per piece part, each with its share of the cells,
// together exactly the picture a plain draw of the source gives.
TEST_F(TexturePiecesDrawTest, GridOverSeveralPiecesDrawsTheWholeSource) {
    D3D9SetAdapters({LimitedAdapter(false, 16, 0)});
    ASSERT_TRUE(StartRenderer());
    const std::vector<std::uint32_t> pattern = Pattern(40, 24);
    Image* source = MakeImage(40, 24, pattern);
    ASSERT_TRUE(mRenderer->EnsureTextures(source));
    ASSERT_EQ(source->mTexturePieces->mPieces.size(), 6u); // 16 + 16 + 8 across, 16 + 8 down
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    // The plain draw places the top left corner and the grid its centre: (32, 24) less half of 40
    // by 24 is (12, 12), so both cover the same pixels.
    screen->Blt(source, 12, 12, FRect(0, 0, 40, 24), Color::White, &mNormal);
    const std::vector<std::uint32_t> plain = ScreenPixels();

    // Without this clear the first picture would remain wherever the grid left a hole, and the
    // comparison would still pass.
    screen->Clear();
    const D3D9DeviceStats before = Stats();
    screen->BltMatrixVertices(source, Matrix4(), FRect(0, 0, 40, 24), 5, 3, FRect(0, 0, kWidth, kHeight),
                              Color::White, &mNormal, 32, 24);
    const D3D9DeviceStats after = Stats();
    EXPECT_EQ(after.drawCalls, before.drawCalls + 6);
    // Cells: 2 + 2 + 1 across the parts 16, 16 and 8 wide, 2 + 1 down the 16 and 8 high.
    EXPECT_EQ(after.primitives, before.primitives + 2 * (5 * 3));
    EXPECT_EQ(ScreenPixels(), plain);
}

// The position given to BltMatrix is the image's centre, unlike Blt's corner. A 4 by 4 image at
// (10, 20) covers columns 8 to 11 and rows 18 to 21; the checks take two opposite corners and a
// pixel just beyond two of the edges.
TEST_F(TexturePiecesDrawTest, MatrixDrawsPlaceTheImageCentre) {
    ASSERT_TRUE(StartRenderer());
    Image* source = MakeImage(4, 4, 0xFFFFFFFFu);
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    screen->BltMatrix(source, 10, 20, Matrix4(), FRect(0, 0, kWidth, kHeight), Color::White, &mNormal,
                      FRect(0, 0, 4, 4));
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    EXPECT_EQ(pixels[static_cast<std::size_t>(18 * kWidth + 8)], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[static_cast<std::size_t>(21 * kWidth + 11)], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[static_cast<std::size_t>(17 * kWidth + 8)], 0u);
    EXPECT_EQ(pixels[static_cast<std::size_t>(21 * kWidth + 12)], 0u);
}
