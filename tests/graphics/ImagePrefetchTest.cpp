#include "graphics/ImagePrefetch.h"

#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

// A prefetched path serves the next load with the pixels a load of its own would have given,
// once; a file that does not decode is prefetched as nothing; what nobody takes is dropped.
TEST(ImagePrefetch, APrefetchedPathServesOneLoadAndWhatIsLeftIsDropped) {
    const std::string folder = MakeTestFolder("image-prefetch");
    ImageData picture;
    ASSERT_TRUE(picture.Create(2, 1));
    picture.Bits()[0] = 0x80FF0000u;
    picture.Bits()[1] = 0xFF00FF00u;
    ASSERT_TRUE(WritePngImage(folder + "/a.png", picture));
    ASSERT_TRUE(WritePngImage(folder + "/b.png", picture));
    InFolder in(folder);

    PrefetchImages({"a", "missing", "b"});
    PrefetchImages({"a"}); // waiting already: not decoded twice
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        std::unique_ptr<Image> image(LoadImageFile("a", true, 2, 1, 0));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->mWidth, 2);
        ASSERT_NE(image->mBits, nullptr);
        EXPECT_EQ(image->mBits[0], 0x80800000u);
        EXPECT_EQ(image->mBits[1], 0xFF00FF00u);
        EXPECT_EQ(image->mBits[2], kImageSentinel);
        EXPECT_EQ(image->mColumns, 2);
        std::unique_ptr<ImageData> left;
        EXPECT_FALSE(TakePrefetchedImage("a", &left)); // the first load took it
    }
    std::unique_ptr<ImageData> data = std::make_unique<ImageData>();
    EXPECT_TRUE(TakePrefetchedImage("missing", &data));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(LoadImageFile("missing", true, 1, 1, 0), nullptr);

    DropPrefetchedImages();
    EXPECT_FALSE(TakePrefetchedImage("b", &data));
}

// A list worked out on the decoding thread is prefetched like a list given at once, also when
// its paths are shared out between threads.
TEST(ImagePrefetch, AListMadeOnTheDecodingThreadIsPrefetched) {
    const std::string folder = MakeTestFolder("image-prefetch-listed");
    const std::vector<std::string> names = {"c0", "c1", "c2", "c3", "c4"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ImageData picture;
        ASSERT_TRUE(picture.Create(1, 1));
        picture.Bits()[0] = 0xFF102030u + static_cast<std::uint32_t>(i);
        ASSERT_TRUE(WritePngImage(folder + "/" + names[i] + ".png", picture));
    }
    InFolder in(folder);

    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        PrefetchListedImages([&names] { return names; }, threads);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Listed (and so awaited) once the thread has made the list.
            std::unique_ptr<ImageData> data;
            for (int tries = 0; tries < 5000 && !TakePrefetchedImage(names[i], &data); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_NE(data, nullptr) << names[i];
            EXPECT_EQ(data->Bits()[0], 0xFF102030u + static_cast<std::uint32_t>(i));
        }
        DropPrefetchedImages();
    }
}
