/*
 * Pins the random generator's raw sequence to fixed numbers and to the standard library's, and the
 * helper functions to a second generator with the same seed. The helpers draw from state shared by
 * all of them, so each test that uses them seeds first, and the order of calls decides the values.
 */
#include "base/MTRand.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

// Reference outputs of MT19937 for seed 4357, computed once from the published algorithm by
// a separate script, with the top bit cleared.
TEST(MTRandTest, DefaultSeedMatchesReferenceOutputs) {
    const std::uint32_t first[10] = {2146374468u, 699692587u,  1213834231u, 1920714022u, 994957275u,
                                     2082945813u, 1964848567u, 1049283459u, 171986203u,  1030590208u};
    MTRand rand;
    // The state holds 624 words, so index 624 opens the second block and 1248 the third, in which
    // 1299 lies.
    std::uint32_t values[1300];
    for (std::uint32_t& v : values)
        v = rand.Next();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(values[i], first[i]) << i;
    // Across the first regeneration of the state.
    EXPECT_EQ(values[623], 1591190632u);
    EXPECT_EQ(values[624], 1036075878u);
    EXPECT_EQ(values[625], 674774742u);
    EXPECT_EQ(values[626], 937423116u);
    EXPECT_EQ(values[1299], 2073686699u);
}

TEST(MTRandTest, AgreesWithTheStandardLibraryGenerator) {
    for (std::uint32_t seed : {1u, 12345u, 0xFFFFFFFFu}) {
        MTRand rand;
        rand.Seed(seed);
        std::mt19937 reference(seed);
        // The library yields 32 bits and Next only 31, hence the mask.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(rand.Next(), reference() & 0x7FFFFFFFu) << seed << " " << i;
    }
}

TEST(MTRandTest, SeedZeroMeansTheDefaultSeed) {
    SeedRandom(0);
    int a[5];
    for (int& v : a)
        v = RandomInt(-1);
    SeedRandom(4357);
    for (int v : a)
        EXPECT_EQ(RandomInt(-1), v);
}

TEST(MTRandTest, HelpersDrawAsSpecified) {
    SeedRandom(99);
    MTRand reference;
    reference.Seed(99);

    // The reference is not advanced for these three calls; a draw by one of them would shift the
    // comparisons below.
    EXPECT_EQ(RandomInt(0), 0); // draws nothing
    EXPECT_EQ(RandomFloat(0.0f), 0.0f);
    EXPECT_EQ(RandomIntRange(5, 5), 5);
    EXPECT_EQ(RandomInt(10), static_cast<int>(reference.Next() % 10));
    EXPECT_EQ(RandomInt(-1), static_cast<int>(reference.Next())); // negative n: the raw value
    // The upper bound is excluded: 4 - (-3) = 7 values, from -3 to 3.
    EXPECT_EQ(RandomIntRange(-3, 4), -3 + static_cast<int>(reference.Next() % 7));
    // Raw values reach 2147483647, which is also the divisor, so the float result may equal its
    // upper bound.
    const std::uint32_t raw = reference.Next();
    EXPECT_EQ(RandomFloat(8.0f), 8.0f * (static_cast<float>(raw) / 2147483647.0f));
}

TEST(MTRandTest, RangesHoldTheirBounds) {
    SeedRandom(7);
    for (int i = 0; i < 5000; ++i) {
        const int r = RandomIntRange(-400, 720);
        EXPECT_TRUE(r >= -400 && r < 720) << r;
        const int wide = RandomIntRange(INT_MIN, INT_MAX); // no overflow
        EXPECT_LT(wide, INT_MAX);
        const float f = RandomFloatRange(-1.0f, 1.0f);
        EXPECT_TRUE(f >= -1.0f && f <= 1.0f) << f;
        const float d = RandomDouble(1280.0);
        EXPECT_TRUE(d >= 0.0f && d <= 1280.0f) << d;
    }
}
