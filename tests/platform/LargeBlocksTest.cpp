// Pixel memory: freed blocks serve the next request of their size, blocks are made ready for
// the sizes asked for lately, and what is kept stays within its bound.
#include "platform/LargeBlocks.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kScreen = 1280 * 720 * 4; // a 4 MB block

class LargeBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        LargeBlocks::WaitForSpares();
        LargeBlocks::Trim();
    }
    void TearDown() override {
        LargeBlocks::WaitForSpares();
        LargeBlocks::Trim();
    }
};

TEST_F(LargeBlocksTest, AFreedBlockServesTheNextRequestOfItsSizeAndComesBackZeroedWhenAsked) {
    auto* first = static_cast<std::uint8_t*>(LargeBlocks::Allocate(kScreen));
    ASSERT_NE(first, nullptr);
    LargeBlocks::WaitForSpares();
    LargeBlocks::Trim(); // no spares: the next block of the size can only be this one
    std::memset(first, 0xAB, kScreen);
    LargeBlocks::Free(first);
    EXPECT_EQ(LargeBlocks::KeptBlocks(kScreen), 1u);

    // Another size of the same rounded class takes it, dirty as it was left, unless zeroed.
    auto* again = static_cast<std::uint8_t*>(LargeBlocks::AllocateZeroed(kScreen - 4096));
    ASSERT_EQ(again, first);
    std::vector<std::uint8_t> zeros(kScreen - 4096, 0);
    EXPECT_EQ(std::memcmp(again, zeros.data(), zeros.size()), 0);
    LargeBlocks::Free(again);
}

TEST_F(LargeBlocksTest, TheSizesAskedForLatelyHaveBlocksReadyAndWhatIsKeptStaysBounded) {
    void* block = LargeBlocks::Allocate(kScreen);
    LargeBlocks::WaitForSpares();
    EXPECT_EQ(LargeBlocks::KeptBlocks(kScreen), LargeBlocks::kSparesPerSize);
    // A spare is fresh memory: zero without being cleared.
    auto* spare = static_cast<std::uint8_t*>(LargeBlocks::AllocateZeroed(kScreen));
    EXPECT_EQ(spare[0], 0);
    EXPECT_EQ(spare[kScreen - 1], 0);
    LargeBlocks::Free(spare);
    LargeBlocks::Free(block);

    // Many blocks given back at once: the oldest go back to the system past the bound.
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 2 * LargeBlocks::kKeptBytes / kScreen; ++i)
        blocks.push_back(LargeBlocks::Allocate(kScreen));
    for (void* b : blocks)
        LargeBlocks::Free(b);
    LargeBlocks::WaitForSpares();
    EXPECT_LE(LargeBlocks::KeptBytes(), LargeBlocks::kKeptBytes);
    EXPECT_GT(LargeBlocks::KeptBlocks(kScreen), 0u);
}

TEST_F(LargeBlocksTest, SmallRequestsAreTheHeapsAndAreNeverKept) {
    auto* small = static_cast<std::uint8_t*>(LargeBlocks::AllocateZeroed(LargeBlocks::kLeast - 1));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small[LargeBlocks::kLeast - 2], 0);
    LargeBlocks::Free(small);
    LargeBlocks::Free(nullptr);
    EXPECT_EQ(LargeBlocks::KeptBytes(), 0u);
}

TEST_F(LargeBlocksTest, ThreadsTakeAndGiveBackBlocksOfSeveralSizesAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                const std::size_t bytes = (std::size_t{1} + static_cast<std::size_t>((t + i) % 3)) << 20;
                auto* block = static_cast<std::uint8_t*>(LargeBlocks::Allocate(bytes));
                ASSERT_NE(block, nullptr);
                block[0] = static_cast<std::uint8_t>(t);
                block[bytes - 1] = static_cast<std::uint8_t>(i);
                EXPECT_EQ(block[0], t);
                LargeBlocks::Free(block);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    LargeBlocks::WaitForSpares();
    EXPECT_LE(LargeBlocks::KeptBytes(), LargeBlocks::kKeptBytes);
}

} // namespace
