/*
 * Checks how an image is cut into textures that fit a device's limits, and how a point is mapped
 * back to one of them. Layout tests install their own gTextureLimits through LimitsScope before
 * calling SetupPieces or FitPieceSize, and start no renderer. The device tests at the end start
 * one, upload small images with EnsureTextures, then compare texels or recovered pixels with the
 * originals.
 */
#include "graphics/TexturePieces.h"

#include "graphics/TextureLimits.h"
#include "tests/graphics/RendererFixture.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Swaps the global limits for one scope, so that a test ending early on a failed assertion still
// puts them back. The initialiser saves the old value before the constructor body overwrites it.
// Nested scopes have to end in reverse order.
class LimitsScope {
public:
    explicit LimitsScope(const TextureLimits& limits) : mSaved(gTextureLimits) { gTextureLimits = limits; }
    ~LimitsScope() { gTextureLimits = mSaved; }

private:
    TextureLimits mSaved;
};

TextureLimits AnySize(int max) {
    return TextureLimits{false, max, max, 2, 2, 65536};
}
TextureLimits PowerOfTwo(int max, int aspect) {
    return TextureLimits{true, max, max, 2, 2, aspect};
}

using Sizes = std::vector<std::pair<int, int>>;

// Keeps the order of mPieces, so comparisons also check that pieces run row by row: in a 2 x 2
// grid, index 1 is the top right one.
Sizes PieceSizes(const TexturePieces& pieces) {
    Sizes sizes;
    for (const TexturePieces::Piece& piece : pieces.mPieces)
        sizes.emplace_back(piece.mWidth, piece.mHeight);
    return sizes;
}

} // namespace

TEST(TexturePiecesLayout, GridsWithinTheLimitsOfBothKindsOfDevice) {
    struct Case {
        TextureLimits limits;
        int width, height;
        int columns, rows;
        Sizes sizes;
    };
    // For 300 x 200 with powers of two, 512 would waste 212 texels across, so the first column
    // takes 256 and the remaining 44 go into 64; 200 goes into 256. Without powers of two, an odd
    // side still grows by one, 301 to 302.
    const Case cases[] = {
        {AnySize(2048), 300, 200, 1, 1, {{300, 200}}},
        {AnySize(2048), 2100, 100, 2, 1, {{2048, 100}, {52, 100}}},
        {AnySize(2048), 301, 3, 1, 1, {{302, 4}}},
        {PowerOfTwo(2048, 8), 300, 200, 2, 1, {{256, 256}, {64, 256}}},
        // A height of 128 beside a width of 2048 breaks the aspect limit and is doubled.
        {PowerOfTwo(2048, 8), 2100, 100, 2, 1, {{2048, 256}, {64, 256}}},
        // Both sides cut: last column, last row and corner sizes.
        {PowerOfTwo(256, 65536), 300, 300, 2, 2, {{256, 256}, {64, 256}, {256, 64}, {64, 64}}},
        {AnySize(2048), 1, 1, 1, 1, {{2, 2}}},
        {PowerOfTwo(2048, 8), 1, 1, 1, 1, {{2, 2}}},
    };
    for (const Case& c : cases) {
        LimitsScope scope(c.limits);
        TexturePieces pieces;
        pieces.SetupPieces(c.width, c.height);
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " power of two " << c.limits.mPowerOfTwoOnly);
        EXPECT_EQ(pieces.mColumns, c.columns);
        EXPECT_EQ(pieces.mRows, c.rows);
        EXPECT_EQ(PieceSizes(pieces), c.sizes);
    }
}

TEST(TexturePiecesLayout, RegularPieceSidesUnderAPowerOfTwoLimit) {
    // A regular piece rounds up to a power of two unless that wastes more than 64 texels.
    const std::pair<int, int> cases[] = {{100, 128}, {129, 128}, {191, 128},
                                         {192, 256}, {300, 256}, {64, 64}};
    // 191 would waste 65 texels in 256 and falls to 128, while 192 wastes exactly 64 and still
    // goes up.
    LimitsScope scope(PowerOfTwo(2048, 65536));
    for (const auto& [wanted, side] : cases) {
        int width = wanted;
        int height = wanted;
        FitPieceSize(&width, &height, false, true, 0);
        EXPECT_EQ(width, side) << wanted;
        EXPECT_EQ(height, side) << wanted;
    }
    // Last pieces and minimal subdivision take the next power of two.
    int width = 129;
    int height = 191;
    FitPieceSize(&width, &height, true, true, 0);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(256, 256));
}

TEST(TexturePiecesLayout, LargerLimitsOfALaterDeviceAreHonoured) {
    {
        // A first device without reported limits: everything is 64.
        LimitsScope scope(TextureLimits{true, 64, 64, 64, 64, 1});
        int width = 10;
        int height = 40;
        FitPieceSize(&width, &height, false, true, 0);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 64));
    }
    // 5000 would waste 3192 texels in 8192 and drops to 4096; 3000 would waste 1096 in 4096 and
    // drops to 2048. Limits remembered from the block above would still give 64.
    LimitsScope scope(PowerOfTwo(8192, 65536));
    int width = 5000;
    int height = 3000;
    FitPieceSize(&width, &height, false, true, 0);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(4096, 2048));
}

TEST(TexturePiecesLayout, CelsGetPiecesOfTheirOwnWhenTheLimitsAllow) {
    LimitsScope scope(AnySize(2048));
    Image image(false);
    image.mWidth = 400;
    image.mHeight = 100;
    image.mColumns = 4;
    TexturePieces pieces;
    pieces.mImage = &image;
    pieces.SetupPieces(400, 100);
    EXPECT_EQ(pieces.mColumns, 4);
    EXPECT_EQ(PieceSizes(pieces), Sizes(4, {100, 100}));
    // Minimal subdivision keeps one piece.
    image.mFlags = kImageFlagMinimalSubdivision;
    pieces.SetupPieces(400, 100);
    EXPECT_EQ(PieceSizes(pieces), Sizes({{400, 100}}));
}

TEST(TexturePiecesLayout, PieceAtAPointGivesThePartInsideThePiece) {
    LimitsScope scope(PowerOfTwo(2048, 8));
    TexturePieces pieces;
    pieces.SetupPieces(300, 200);
    // Width and height go in as the size wanted and come back as the part inside the piece: 300 is
    // cut to 256, 200 fits. Texture coordinates are fractions of the piece, so bottom is 200 /
    // 256.
    float width = 300;
    float height = 200;
    float left = 0, top = 0, right = 0, bottom = 0;
    int index = -1;
    // No textures made: the piece is found, its texture is null.
    EXPECT_EQ(pieces.GetPieceAt(0, 0, &width, &height, &left, &top, &right, &bottom, &index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(width, 256);
    EXPECT_FLOAT_EQ(height, 200);
    EXPECT_FLOAT_EQ(right, 1.0f);
    EXPECT_FLOAT_EQ(bottom, 200.0f / 256.0f);
    // Set anew, since the call above cut the width; 300 - 256 = 44 texels remain for the second
    // piece.
    width = 44;
    height = 200;
    pieces.GetPieceAt(256, 0, &width, &height, &left, &top, &right, &bottom, &index);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(left, 0.0f);
    EXPECT_FLOAT_EQ(right, 44.0f / 64.0f);
}

TEST(TexturePiecesLayout, PointsOutsideTheGridHaveNoPiece) {
    LimitsScope scope(PowerOfTwo(256, 65536));
    TexturePieces pieces;
    pieces.SetupPieces(300, 300); // 2 x 2 pieces of 256
    // -1 / 256 truncates to 0, so a lookup by division alone would take a point left of or above
    // the grid for the first column or row.
    const std::pair<float, float> outside[] = {{520, 10}, {10, 520}, {-1, 10}, {10, -1}, {600, 600}};
    for (const auto& [x, y] : outside) {
        float width = 10, height = 10, left, top, right, bottom;
        int index = -7;
        pieces.GetPieceAt(x, y, &width, &height, &left, &top, &right, &bottom, &index);
        // Past the last column of the first row is not the first piece of the next row.
        EXPECT_EQ(index, -7) << x << ", " << y;
        EXPECT_FLOAT_EQ(width, 10) << x << ", " << y;
    }
}

class TexturePiecesDeviceTest : public RendererFixture {};

TEST_F(TexturePiecesDeviceTest, SmallImageRepeatsItsEdgeIntoTheMinimumTexture) {
    ASSERT_TRUE(StartRenderer());
    Image* image = MakeImage(1, 1, 0xFF123456u);
    ASSERT_TRUE(mRenderer->EnsureTextures(image));
    ASSERT_EQ(image->mTexturePieces->mPieces.size(), 1u);
    IDirect3DTexture9* texture = image->mTexturePieces->mPieces[0].mTexture;
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* rows = static_cast<const std::uint8_t*>(locked.pBits);
    // Three of the four texels are padding and have to repeat the only pixel. Rows lie Pitch bytes
    // apart, which can be more than the 8 bytes of two texels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(rows + y * locked.Pitch)[x], 0xFF123456u);
    texture->UnlockRect(0);
}

TEST_F(TexturePiecesDeviceTest, RecoverBitsGivesBackTheUploadedPixelsButNotARenderTargets) {
    ASSERT_TRUE(StartRenderer());
    const std::vector<std::uint32_t> pixels{0xFF000001u, 0xFF000002u, 0xFF000003u,
                                            0xFF000004u, 0xFF000005u, 0xFF000006u};
    Image* image = MakeImage(3, 2, pixels);
    ASSERT_TRUE(mRenderer->EnsureTextures(image));
    // Purged only after the upload, when the texture holds the pixels; with mBits null they have
    // to come back from there.
    image->PurgeBits();
    ASSERT_EQ(image->mBits, nullptr);
    EXPECT_EQ(Pixels(image), pixels);

    Image target(true);
    target.Create(4, 4);
    target.FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), nullptr);
    ASSERT_TRUE(mRenderer->EnsureTextures(&target));
    // The leading 7 is a mark that a refused recovery must leave alone.
    std::uint32_t bits[17] = {7, 7, 7};
    target.mBits = bits;
    EXPECT_FALSE(RecoverBits(&target));
    EXPECT_EQ(bits[0], 7u);
    // The array is destroyed before target, so target must let go of it first.
    target.mBits = nullptr;
}
