// The checked reading of saved words: a vector of another length than the layout is no board
// (unless the layout takes a shorter one), and every word comes back within what it indexes.
#include "game/minigames/ProgressReader.h"

#include <gtest/gtest.h>

TEST(ProgressReader, OnlyAVectorOfTheLayoutsLengthIsABoardUnlessShorterOnesAreTaken) {
    const struct {
        MinigameProgress saved;
        bool acceptShorter;
        bool usable;
        uint32_t second; // the word at index 1 as read
    } cases[] = {
        {{}, false, false, 0},           {{5, 6, 7}, false, true, 6}, {{5, 6}, false, false, 0},
        {{5, 6, 7, 8}, false, false, 0}, {{5, 6}, true, true, 6},     {{5}, true, true, 0},
        {{5, 6, 7, 8}, true, false, 0},  {{}, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.saved) + (c.acceptShorter ? " shorter" : ""));
        const ProgressReader reader(c.saved, 3, c.acceptShorter);
        EXPECT_EQ(reader.IsUsable(), c.usable);
        EXPECT_EQ(reader.Word(1), c.second);
        EXPECT_EQ(reader.Word(99), 0u);
    }
}

TEST(ProgressReader, WordsComeBackSignedClampedOrWrappedIntoWhatTheyIndex) {
    const MinigameProgress saved = {0xFFFFFFFFu, 0x80000000u, 7, 0x10000000u};
    const ProgressReader reader(saved, 4);
    EXPECT_EQ(reader.Signed(0), -1);
    EXPECT_EQ(reader.Signed(1), INT32_MIN);
    EXPECT_EQ(ProgressReader::FromSigned(-1), 0xFFFFFFFFu);
    const struct {
        size_t index;
        int clampedTo5;
        int wrappedBy4;
    } cases[] = {{0, 0, 3}, {1, 0, 0}, {2, 5, 3}, {3, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(reader.Clamped(c.index, 0, 5), c.clampedTo5);
        EXPECT_EQ(reader.Wrapped(c.index, 4), c.wrappedBy4);
    }
    // Nothing to index: the first place.
    EXPECT_EQ(reader.Wrapped(2, 0), 0);
    EXPECT_EQ(reader.Wrapped(2, -3), 0);
    EXPECT_EQ(reader.Clamped(2, 4, 1), 4);
    EXPECT_TRUE(reader.Flag(2));
}
