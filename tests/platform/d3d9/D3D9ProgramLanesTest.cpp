// The device's side of pixel programs in lanes: texture reads for a run of pixels against
// the same reads one by one, and outputs packed on the wide lanes against the narrow ones.
#include "platform/d3d9/D3D9ProgramLanes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Checks that working on many pixels at a time gives the same bits as the simpler way. Each test
// runs twice, with wide lanes asked for and turned off; the setting is global, so the fixture
// saves the old one and puts it back. Texture reads go through SampleLanes, one array per channel,
// and are compared with SampleMany, which keeps four floats per pixel. Packing is compared with a
// second run on narrow lanes, and then with two pixels worked out by hand.
class D3D9ProgramLanesTest : public ::testing::TestWithParam<bool> {
protected:
    // D3D9UseWideLanes returns the setting it replaces, which is what TearDown needs to restore.
    void SetUp() override { mWasWide = D3D9UseWideLanes(GetParam()); }
    void TearDown() override { D3D9UseWideLanes(mWasWide); }

private:
    bool mWasWide = false;
};

INSTANTIATE_TEST_SUITE_P(Widths, D3D9ProgramLanesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These become part of the test names, where googletest accepts no
                             // spaces or punctuation.
                             return info.param ? "Widest" : "Narrower";
                         });

// Stricter than ==, which takes 0.0 and -0.0 for equal, and looser for NaN, which == never matches
// even with itself.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A run of coordinates: from (u, v), stepping (du, dv) per pixel.
struct Walk {
    const char* name;
    // In texture coordinates, where 1 is the whole width or height. Pixel k is computed as u + du
    // * k in double and then narrowed, so rounding errors do not add up along the run.
    double u, v, du, dv;
};

TEST_P(D3D9ProgramLanesTest, SamplesInLanesAreTheSamplesOneByOne) {
    // Every byte value in every channel, in a texture whose rows are longer than its width;
    // and a small one whose size is no power of two, for wrapping.
    std::vector<std::uint32_t> big(static_cast<std::size_t>(19) * 16), small(5 * 3);
    // Texel 17 goes to row 1, column 1, index 20, as 0xDD77EE11. Multiplying by an odd number
    // modulo 256 repeats no value, so each channel takes all 256. The three spare texels at each
    // row's end stay 0 and would show if the width were used as the row length.
    for (std::uint32_t i = 0; i < 256; ++i)
        big[(i / 16) * 19 + i % 16] = (i * 13 & 0xFF) << 24 | (i * 7 & 0xFF) << 16 | (255 - i) << 8 | i;
    // Red starts at 0xFF and carries into alpha at once: texel 1 is 0x82024527. That does no harm,
    // as the texels need only differ.
    for (std::uint32_t i = 0; i < small.size(); ++i)
        small[i] = 0x80FF4020u + i * 0x01030507u;
    const D3D9TextureView textures[] = {{big.data(), 16, 16, 19, nullptr}, {small.data(), 5, 3, 5, nullptr}};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const D3D9TextureView& tex : textures) {
        const double w = tex.width, h = tex.height;
        // Offsets are in texels divided by the size. On the 16 wide texture "over the right edge"
        // starts at texel 11.5, so pixel 4 reads the last column at 15.5 and pixel 5 is outside.
        const Walk walks[] = {
            {"texel centres along a row", 0.5 / w, 2.5 / h, 1 / w, 0},
            {"a row from the middle of the texture", 3.5 / w, 1.5 / h, 1 / w, 0},
            {"one and a half texels a pixel", 0.5 / w, 0.5 / h, 1.5 / w, 0},
            {"three texels a pixel", 0.5 / w, 0.5 / h, 3 / w, 0},
            {"backwards", 1 - 0.5 / w, 0.5 / h, -1 / w, 0},
            {"down a column", 1.5 / w, 0.5 / h, 0, 1 / h},
            {"slanted", 0.2, 0.1, 0.37 / w, 0.21 / h},
            {"between texels", 0.0, 0.0, 0.5 / w, 0},
            {"in from the left", -3.5 / w, 1.5 / h, 1 / w, 0},
            {"over the right edge", 1 - 4.5 / w, 1.5 / h, 1 / w, 0},
            {"above and below", 0.5 / w, -1.2, 0, 0.07},
            {"far off", 1e12, -1e12, 1e10, 0},
        };
        for (const bool linear : {false, true})
            for (const bool wrap : {false, true}) {
                D3D9Pipeline pipe;
                // Stage 1, not 0: a sampler that ignored the stage number would find no texture
                // and read white.
                pipe.stages[1].texture = tex;
                pipe.stages[1].linearMag = linear;
                pipe.stages[1].wrapU = wrap;
                // The opposite of wrapU, so mixing up the two axes changes the result.
                pipe.stages[1].wrapV = !wrap;
                const D3D9ProgramLanes::StageSampler sampler(pipe);
                // Lengths run from 1 to 20 one by one, to meet the different leftovers after whole
                // lanes, then by sevens from 27 to 69.
                for (const Walk& walk : walks)
                    for (int n = 1; n <= 70; n += (n < 20 ? 1 : 7)) {
                        SCOPED_TRACE(::testing::Message()
                                     << walk.name << ", " << n << " samples on " << tex.width << " x "
                                     << tex.height << (linear ? ", linear" : "")
                                     << (wrap ? ", wrapped" : ""));
                        std::vector<float> u(n), v(n);
                        for (int k = 0; k < n; ++k) {
                            u[k] = static_cast<float>(walk.u + walk.du * k);
                            v[k] = static_cast<float>(walk.v + walk.dv * k);
                        }
                        // Index 8 is the highest one touched, so the run must be long enough to
                        // have it. Shorter runs keep their ordinary coordinates.
                        if (n > 9) { // coordinates no texture has
                            u[3] = nan;
                            v[5] = inf;
                            u[7] = -inf;
                            v[8] = -0.0f;
                        }
                        std::vector<float[4]> expected(n);
                        sampler.SampleMany(1, n, u.data(), v.data(), expected.data());
                        // No texel gives -1, so a sample that was never written fails the
                        // comparison.
                        std::vector<std::vector<float>> lanes(4, std::vector<float>(n, -1.0f));
                        float* const rgba[4] = {lanes[0].data(), lanes[1].data(), lanes[2].data(),
                                                lanes[3].data()};
                        sampler.SampleLanes(1, n, u.data(), v.data(), rgba);
                        for (int k = 0; k < n; ++k)
                            for (int c = 0; c < 4; ++c)
                                ASSERT_TRUE(SameBits(lanes[c][k], expected[k][c]))
                                    << "sample " << k << " channel " << c << ": " << lanes[c][k] << " for "
                                    << expected[k][c];
                        // Channels not asked for are not written.
                        std::vector<float> alpha(n, -1.0f);
                        // A null pointer leaves its channel out; alpha must come out the same as
                        // when all four are read.
                        float* const alphaOnly[4] = {nullptr, nullptr, nullptr, alpha.data()};
                        sampler.SampleLanes(1, n, u.data(), v.data(), alphaOnly);
                        for (int k = 0; k < n; ++k)
                            ASSERT_TRUE(SameBits(alpha[k], expected[k][3])) << "sample " << k;
                    }
            }
    }
    // A stage without a texture reads opaque white.
    D3D9Pipeline pipe;
    const D3D9ProgramLanes::StageSampler sampler(pipe);
    const float u[3] = {0, 0.5f, nan}, v[3] = {1, 2, 3};
    float r[3], a[3];
    float* const rgba[4] = {r, nullptr, nullptr, a};
    sampler.SampleLanes(0, 3, u, v, rgba);
    // A stage number of kD3D9Stages is accepted as well and must leave white in the first sample.
    sampler.SampleLanes(kD3D9Stages, 1, u, v, rgba);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r[k], 1.0f);
        EXPECT_EQ(a[k], 1.0f);
    }
}

TEST_P(D3D9ProgramLanesTest, OutputsPackAsTheNarrowLoopPacksThem) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values = {0.0f, -0.0f, 1.0f,   -1.0f,     2.0f,      inf,
                                 -inf, nan,   1e-40f, 0.999999f, 1.0000001f};
    // Each rounding boundary, and a float either side of it.
    for (int i = 0; i < 255; ++i) {
        // The value halfway between bytes i and i + 1, where rounding turns: for i = 0 it is about
        // 0.00196. One float to either side may already belong to the other byte.
        const float half = static_cast<float>((i + 0.5) / 255.0);
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0f));
        values.push_back(std::nextafter(half, 1.0f));
    }
    for (int n = 1; n <= 70; ++n) {
        std::vector<std::vector<float>> lanes(4, std::vector<float>(n));
        // Takes consecutive values, four to a pixel, starting 13 further on for each length. Over
        // the 70 lengths all 776 values are used, and they fall on different lane positions.
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 4; ++c)
                lanes[c][k] = values[(static_cast<std::size_t>(k) * 4 + c + n * 13) % values.size()];
        const float* const rgba[4] = {lanes[0].data(), lanes[1].data(), lanes[2].data(), lanes[3].data()};
        // One word more than is packed. Comparing the whole vectors also catches a wide store that
        // runs past the last pixel.
        std::vector<std::uint32_t> packed(n + 1, 0xDEADBEEFu), narrow(n + 1, 0xDEADBEEFu);
        D3D9ProgramLanes::Pack(rgba, n, packed.data());
        // Narrow lanes just for the reference; the setting goes back before the next length is
        // packed.
        const bool wide = D3D9UseWideLanes(false);
        D3D9ProgramLanes::Pack(rgba, n, narrow.data());
        D3D9UseWideLanes(wide);
        ASSERT_EQ(packed, narrow) << n << " pixels";
    }
    // Alpha is the top byte and blue the lowest. The first pixel gives 0x80, 0x01, 0xFF and 0.25 *
    // 255 = 63.75, rounded to 0x40. In the second, NaN and -0.5 become 0 and 2.0 is held at 0xFF.
    const float r[] = {1.0f / 255.0f, nan}, g[] = {1.0f, -0.5f}, b[] = {0.25f, 2.0f},
                a[] = {128.0f / 255.0f, 0.0f};
    const float* const rgba[4] = {r, g, b, a};
    std::uint32_t out[2];
    D3D9ProgramLanes::Pack(rgba, 2, out);
    EXPECT_EQ(out[0], 0x8001FF40u);
    EXPECT_EQ(out[1], 0x000000FFu);
}

} // namespace
