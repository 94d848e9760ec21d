/*
 * Follows an image's pixels between their copy in memory, their run-length words and their
 * Direct3D surfaces. The ImageState tests work on the object alone; the others start the renderer
 * first, because drawing needs a device. Drawing into an ordinary image drops the memory copy and
 * leaves the newest pixels on the surface until they are read back, whereas a render target gives
 * no bits at all. Render targets are therefore checked by drawing them into an ordinary image and
 * reading that one. The last two tests cover a device loss and images made on a second thread
 * during drawing.
 */
#include "graphics/Image.h"

#include "graphics/ImageData.h"
#include "graphics/TexturePieces.h"
#include "platform/d3d9/D3D9Control.h"
#include "tests/graphics/RendererFixture.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint32_t> Words(const Image& image, int cel) {
    return image.mRunLengthCels[static_cast<std::size_t>(cel)].mWords;
}

} // namespace

TEST(ImageState, SetBitsPremultipliesAndEndsWithTheSentinel) {
    Image image(false);
    const std::uint32_t pixels[] = {0x80FF0000u, 0x00123456u, 0xFF00FF00u, 0x40808080u};
    image.SetBits(2, 2, pixels, true);
    ASSERT_NE(image.mBits, nullptr);
    // Premultiplying scales each colour by alpha / 255: here 255 * 128 / 255 = 128 (0x80), and in
    // the last pixel 128 * 64 / 255 = 32 (0x20). Alpha 0 clears the colour entirely.
    EXPECT_EQ(image.mBits[0], 0x80800000u);
    EXPECT_EQ(image.mBits[1], 0u);
    EXPECT_EQ(image.mBits[2], 0xFF00FF00u);
    EXPECT_EQ(image.mBits[3], 0x40202020u);
    // The sentinel sits one word past the last pixel, so the buffer holds width * height + 1
    // words.
    EXPECT_EQ(image.mBits[4], kImageSentinel);
    EXPECT_TRUE(image.mPremultiplied);

    const int version = image.mVersion;
    // The height comes before the width: (1, 3) makes an image 3 wide and 1 high. The smaller size
    // also moves the sentinel to index 3.
    image.SetBits(1, 3, pixels, false);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 1);
    EXPECT_EQ(image.mBits[0], 0x80FF0000u);
    EXPECT_EQ(image.mBits[3], kImageSentinel);
    EXPECT_FALSE(image.mPremultiplied);
    EXPECT_EQ(image.mVersion, version + 1);

    // Decoded pixels taken over rather than copied: the same result, and the data left empty.
    ImageData data;
    ASSERT_TRUE(data.Create(2, 2));
    std::copy(std::begin(pixels), std::end(pixels), data.Bits());
    Image taken(false);
    taken.TakeBits(data, true);
    EXPECT_EQ(data.Bits(), nullptr);
    EXPECT_EQ(data.Width(), 0);
    ASSERT_EQ(taken.mWidth, 2);
    ASSERT_EQ(taken.mHeight, 2);
    const std::uint32_t premultiplied[] = {0x80800000u, 0u, 0xFF00FF00u, 0x40202020u, kImageSentinel};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(taken.mBits[i], premultiplied[i]) << i;
    EXPECT_TRUE(taken.mPremultiplied);
}

TEST(ImageState, CelRectangles) {
    Image image(false);
    image.mWidth = 90;
    image.mHeight = 40;
    image.mColumns = 3;
    image.mRows = 2;
    // Cels are counted along a row first. With 3 columns cel 5 is column 5 % 3 = 2, row 5 / 3 = 1,
    // and a cel is 90 / 3 = 30 by 40 / 2 = 20, so it starts at (60, 20).
    EXPECT_EQ(image.GetCelRect(5), Rect(60, 20, 30, 20));
    EXPECT_EQ(image.GetCelRect(0), Rect(0, 0, 30, 20));
}

TEST(ImageState, RunLengthCelsEncodeTransparentRunsAsCounts) {
    const std::uint32_t p = 0xFF112233u;
    Image image(false);
    // The flag has to be set before SetBits, which encodes the cels at once and keeps no plain
    // copy of the pixels.
    image.mFlags = kImageFlagRunLengthCels;
    const std::uint32_t one[] = {0, 0, p, 0};
    image.SetBits(2, 2, one, true);
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_EQ(image.GetBits(), nullptr);
    // A word with zero alpha counts transparent pixels and any other word is a pixel itself: two
    // transparent, p, one transparent.
    EXPECT_EQ(Words(image, 0), (std::vector<std::uint32_t>{2, p, 1}));

    // Two cels side by side; runs carry over row ends. A transparent pixel with colour (a source
    // that was not premultiplied) is a transparent pixel, never a word read back as a count.
    image.mColumns = 2;
    const std::uint32_t two[] = {0x00FFFFFFu, p, 0x00ABCDEFu, 0, //
                                 0,           0, p,           p};
    // SetBits cuts the picture by the mColumns in force at the call, so the column count is set
    // first.
    image.SetBits(2, 4, two, false);
    // Cel 0 is the left two columns: one transparent pixel, p, then the two of the lower row. Cel
    // 1 has two transparent pixels above p, p.
    EXPECT_EQ(Words(image, 0), (std::vector<std::uint32_t>{1, p, 2}));
    EXPECT_EQ(Words(image, 1), (std::vector<std::uint32_t>{2, p, p}));
}

TEST(ImageState, BitsOfAnImageWithoutDeviceCopiesAreZero) {
    Image image(false);
    image.Create(3, 2);
    // Nothing has been drawn or set, so there is no device copy to read back and GetBits has to
    // supply zeroes with the sentinel behind them.
    const std::uint32_t* bits = image.GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[6], kImageSentinel);
}

class ImageTest : public RendererFixture {};

TEST_F(ImageTest, DrawingIntoAnImageAndReadingItBackCountsOneVersion) {
    ASSERT_TRUE(StartRenderer());
    Image* image = MakeImage(4, 4, 0xFF0000FFu);
    const int version = image->mVersion;
    image->FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), nullptr);
    EXPECT_TRUE(image->mDrawnInto);
    // The memory copy would be out of date after the fill, so it is gone until the pixels are read
    // back.
    EXPECT_EQ(image->mBits, nullptr);
    const std::vector<std::uint32_t> pixels = Pixels(image);
    // One step covers the fill together with its read-back; the second read finds nothing new and
    // must leave the version alone.
    EXPECT_EQ(image->mVersion, version + 1);
    Pixels(image);
    EXPECT_EQ(image->mVersion, version + 1);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    // Index 5 is (1, 1), the first pixel inside the filled square, while 0 and 15 are corners
    // outside it.
    EXPECT_EQ(pixels[5], 0xFFFF0000u);
    EXPECT_EQ(pixels[15], 0xFF0000FFu);
}

TEST_F(ImageTest, RenderTargetsKeepTheirPixelsOnTheDevice) {
    ASSERT_TRUE(StartRenderer());
    Image target(true);
    target.Create(4, 4);
    target.FillRect(Rect(0, 0, 4, 4), Color(0, 255, 0), nullptr);
    EXPECT_EQ(target.GetBits(), nullptr);
    // Drawn elsewhere, it shows what was drawn into it.
    Image* copy = MakeImage(4, 4, 0u);
    DrawState copyMode;
    copyMode.mDrawMode = kDrawModeCopy;
    copy->Blt(&target, 0, 0, FRect(0, 0, 4, 4), Color::White, &copyMode);
    EXPECT_EQ(Pixels(copy), std::vector<std::uint32_t>(16, 0xFF00FF00u));
}

// An odd-sized render target draws into a larger, even texture: one unit is still one pixel.
TEST_F(ImageTest, OddSizedRenderTargetsDrawPixelExactly) {
    ASSERT_TRUE(StartRenderer());
    Image target(true);
    target.Create(5, 3);
    // The pixels around the line and the dot are expected to be 0, so they are cleared before
    // anything is drawn.
    target.Clear();
    target.FillRect(Rect(1, 1, 3, 1), Color(255, 0, 0), nullptr);
    Image* dot = MakeImage(1, 1, 0xFF0000FFu);
    // The dot goes to the far corner, where a wrong scale shows most: stretching 5 units over 6
    // texels would shift or smear it.
    target.Blt(dot, 4, 2, FRect(0, 0, 1, 1), Color::White, nullptr);
    ASSERT_NE(target.mTexturePieces, nullptr);
    // The width of 5 is rounded up to 6 for the texture, though drawing still counts in the
    // image's own 5 x 3 pixels.
    EXPECT_EQ(target.mTexturePieces->mPieces[0].mWidth, 6);
    Image* copy = MakeImage(5, 3, 0u);
    DrawState copyMode;
    copyMode.mDrawMode = kDrawModeCopy;
    copy->Blt(&target, 0, 0, FRect(0, 0, 5, 3), Color::White, &copyMode);
    const std::uint32_t r = 0xFFFF0000u;
    const std::uint32_t b = 0xFF0000FFu;
    EXPECT_EQ(Pixels(copy), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, //
                                                        0, r, r, r, 0, //
                                                        0, 0, 0, 0, b}));
}

TEST_F(ImageTest, CreateAfterDrawingStartsEmptyAtTheNewSize) {
    ASSERT_TRUE(StartRenderer());
    Image* image = MakeImage(32, 32, 0xFFFFFFFFu);
    // The fill moves the newest pixels to a 32 x 32 surface, the state in which GetBits would
    // otherwise read them back.
    image->FillRect(Rect(0, 0, 32, 32), Color(255, 0, 0), nullptr);
    // The old 32 x 32 surface must not be read into the 4 x 4 image.
    image->Create(4, 4);
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[16], kImageSentinel);
    // Drawing once more needs a surface of the new size; pixel 1 staying 0 shows that none of the
    // old red returns.
    image->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 255), nullptr);
    const std::vector<std::uint32_t> pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[1], 0u);
}

TEST_F(ImageTest, RunLengthImagesUploadOneCelAtATime) {
    ASSERT_TRUE(StartRenderer());
    const std::uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<std::uint32_t> pixels(16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[static_cast<std::size_t>(y * 16 + x)] = colors[x / 4];
    Image* strip = new Image(false);
    mImages.push_back(strip);
    strip->mColumns = 4;
    // Both flags are set ahead of SetBits, and so is the column count, because the encoding
    // depends on them.
    strip->mFlags = kImageFlagRunLengthCels | kImageFlagMinimalSubdivision;
    strip->SetBits(4, 16, pixels.data(), true);

    Image* target = MakeImage(4, 4, 0u);
    DrawState copyMode;
    copyMode.mDrawMode = kDrawModeCopy;
    // The texture holds a single cel, so going back to cel 2 shows that it is filled again after
    // cel 0 took its place.
    for (int cel : {2, 0, 2}) {
        target->Blt(strip, 0, 0, FRect::FromRect(strip->GetCelRect(cel)), Color::White, &copyMode);
        // The region starts at the cel's left edge in the whole strip, 8 for cel 2.
        EXPECT_EQ(strip->mTexturePieces->mRegionX, cel * 4);
        EXPECT_EQ(Pixels(target), std::vector<std::uint32_t>(16, colors[cel])) << cel;
    }
}

TEST_F(ImageTest, RunLengthDecodingStopsAtTheCelSize) {
    ASSERT_TRUE(StartRenderer());
    const std::uint32_t p = 0xFF445566u;
    Image* image = new Image(false);
    mImages.push_back(image);
    image->mFlags = kImageFlagRunLengthCels | kImageFlagMinimalSubdivision;
    const std::uint32_t pixels[] = {p, p, p, p};
    image->SetBits(2, 2, pixels, true);
    // Words claiming far more pixels than the cel holds.
    image->mRunLengthCels[0].mWords = {p, 0x00FFFFFFu, p, p, p};
    // The words were changed directly, past SetBits, so the image must be told that its pixels are
    // new.
    image->BitsChanged();
    Image* target = MakeImage(2, 2, 0xFF000000u);
    DrawState copyMode;
    copyMode.mDrawMode = kDrawModeCopy;
    target->Blt(image, 0, 0, FRect(0, 0, 2, 2), Color::White, &copyMode);
    // The first word fills one pixel, the count of 16777215 is cut to the 3 that remain, and the
    // last three words go unused. Copy mode replaces the destination, so the transparent pixels
    // give 0 over the opaque black.
    EXPECT_EQ(Pixels(target), (std::vector<std::uint32_t>{p, 0, 0, 0}));
}

TEST_F(ImageTest, ImagesKeepTheirPixelsThroughADeviceLoss) {
    ASSERT_TRUE(StartRenderer());
    DrawState copyMode;
    copyMode.mDrawMode = kDrawModeCopy;
    // Loaded, uploaded, and its memory copy dropped.
    Image* loaded = MakeImage(4, 4, 0xFF102030u);
    // The memory copy must be gone by the time the device is lost, which the check on mBits
    // confirms; otherwise the picture could simply be uploaded from it again.
    loaded->PurgeBits();
    ASSERT_TRUE(mRenderer->EnsureTextures(loaded));
    ASSERT_EQ(loaded->mBits, nullptr);
    // Drawn into: its pixels live on its surface.
    Image* drawn = MakeImage(4, 4, 0xFF000000u);
    drawn->FillRect(Rect(0, 0, 4, 4), Color(0, 0, 255), nullptr);
    // A render target, drawn into and then drawn from.
    Image* target = new Image(true);
    mImages.push_back(target);
    target->Create(4, 4);
    target->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), nullptr);
    Image* probe = MakeImage(4, 4, 0u);
    probe->Blt(target, 0, 0, FRect(0, 0, 4, 4), Color::White, &copyMode);

    // The order is that of a real loss: presenting fails on the lost device, still fails once
    // Cleanup has run, and works again only after Init. The images are kept across all of it.
    ASSERT_TRUE(D3D9LoseDevice(mRenderer->mDevice));
    EXPECT_FALSE(mRenderer->Present());
    mRenderer->Cleanup();
    EXPECT_FALSE(mRenderer->Present());
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);

    // Drawing into a fresh image works for all three kinds, including the render target, whose own
    // bits cannot be read.
    const auto drawnPixels = [&](Image* image) {
        Image* out = MakeImage(4, 4, 0u);
        out->Blt(image, 0, 0, FRect(0, 0, 4, 4), Color::White, &copyMode);
        return Pixels(out);
    };
    EXPECT_EQ(drawnPixels(loaded), std::vector<std::uint32_t>(16, 0xFF102030u));
    EXPECT_EQ(drawnPixels(drawn), std::vector<std::uint32_t>(16, 0xFF0000FFu));
    EXPECT_EQ(drawnPixels(target), std::vector<std::uint32_t>(16, 0xFFFF0000u));
    // And a render target can be drawn into again after the loss.
    target->FillRect(Rect(0, 0, 2, 4), Color(0, 255, 0), nullptr);
    const auto after = drawnPixels(target);
    ASSERT_EQ(after.size(), 16u);
    EXPECT_EQ(after[0], 0xFF00FF00u);
    // x = 3 lies to the right of the green fill, which is 2 wide, so the red restored after the
    // loss must also survive new drawing.
    EXPECT_EQ(after[3], 0xFFFF0000u);
}

TEST_F(ImageTest, LoaderThreadsMakeAndFillImagesWhileTheMainThreadDraws) {
    ASSERT_TRUE(StartRenderer());
    constexpr int kCount = 40;
    // Sized before the thread starts, so the vector never reallocates. The loader alone writes the
    // slots and the main thread reads them after the join, so no lock is needed.
    std::vector<Image*> loaded(kCount, nullptr);
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i) {
            auto* image = new Image(false);
            // The index goes into the blue channel, so pixels that end up in the wrong image can
            // be noticed.
            const std::vector<std::uint32_t> pixels(64, 0xFF000000u | static_cast<std::uint32_t>(i));
            image->SetBits(8, 8, pixels.data(), true);
            // Drawn into as well, as fonts build their images.
            image->FillRect(Rect(0, 0, 2, 2), Color(255, 255, 255), nullptr);
            loaded[static_cast<std::size_t>(i)] = image;
        }
    });
    // Meanwhile the cursor thread moves the cursor that every present draws.
    Image* cursor = MakeImage(2, 2, 0xFFFFFFFFu);
    cursor->mName = "drawn_cursor";
    ASSERT_TRUE(mRenderer->SetCursorImage(cursor, nullptr));
    // Written by the main thread while the cursor thread reads it, hence atomic.
    std::atomic<bool> drawing{true};
    std::thread cursorThread([&] {
        for (int i = 0; drawing.load(); ++i)
            mRenderer->SetCursorPos(i % 40, i % 30);
    });
    Image* sprite = MakeImage(8, 8, 0xFF804020u);
    Image* screen = mRenderer->GetScreenImage();
    const DrawState normal;
    for (int frame = 0; frame < 60; ++frame) {
        screen->Clear();
        screen->Blt(sprite, static_cast<float>(frame % 50), 4, FRect(0, 0, 8, 8), Color::White, &normal);
        mRenderer->Present();
    }
    // The flag must drop before the join, or the cursor thread would loop for ever and the join
    // would never return.
    drawing = false;
    cursorThread.join();
    loader.join();
    Image* target = MakeImage(8, 8, 0u);
    const DrawState copy = [] {
        DrawState state;
        state.mDrawMode = kDrawModeCopy;
        return state;
    }();
    for (int i = 0; i < kCount; ++i) {
        Image* image = loaded[static_cast<std::size_t>(i)];
        mImages.push_back(image);
        target->Blt(image, 0, 0, FRect(0, 0, 8, 8), Color::White, &copy);
        const std::vector<std::uint32_t> pixels = Pixels(target);
        // Pixel 0 lies in the white 2 x 2 corner drawn by the loader, and pixel 63 is the
        // untouched last one, so both the fill and the original upload are checked.
        ASSERT_EQ(pixels[0], 0xFFFFFFFFu) << i;
        ASSERT_EQ(pixels[63], 0xFF000000u | static_cast<std::uint32_t>(i)) << i;
    }
}
