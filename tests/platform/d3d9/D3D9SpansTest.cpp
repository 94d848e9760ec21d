// The span loops against the per-pixel rules they speed up: vector paths, their scalar
// tails and the general blend must give the same pixels.
#include "platform/d3d9/D3D9Spans.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace D3D9Spans {
// Failures name the width.
void PrintTo(Loops loops, std::ostream* out) {
    *out << LoopsName(loops);
}
} // namespace D3D9Spans

namespace {

using Pixels = std::vector<std::uint32_t>;

// The blends the loops take: premultiplied over, additive, and none.
const D3D9Blend over{true,         D3DBLEND_ONE,         D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
                     D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
// The factors and operation appear twice, first for colour and then for alpha, so both channels
// add source to destination unscaled.
const D3D9Blend add{true,         D3DBLEND_ONE, D3DBLEND_ONE,  D3DBLENDOP_ADD,
                    D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD};
const D3D9Blend off{};
// Each blend of the row loops beside the general blend that must give the same pixels.
const struct {
    // Handed to LinearRow and SampleBlendSpan, while the other two fields go to BlendSpan for the
    // expected pixels.
    D3D9Spans::RowBlend row;
    const D3D9Blend* blend;
    // Tells CopyOpaque from Copy, as both point at the same blend.
    bool opaque;
} kRowBlends[] = {{D3D9Spans::RowBlend::Copy, &off, false},
                  {D3D9Spans::RowBlend::CopyOpaque, &off, true},
                  {D3D9Spans::RowBlend::Over, &over, false},
                  {D3D9Spans::RowBlend::Add, &add, false}};

// Each loop test runs on every loop width: the narrower ones are what processors without
// the wider take. A width this processor lacks is skipped.
class D3D9SpanLoops : public ::testing::TestWithParam<D3D9Spans::Loops> {
protected:
    // The loop width is state shared by the whole process, so a test changes it here and must put
    // it back in TearDown.
    void SetUp() override {
        if (GetParam() > D3D9Spans::WidestLoops())
            GTEST_SKIP() << "this processor has no " << LoopsName(GetParam()) << " loops";
        // UseLoops returns the width in force before the call, which TearDown restores.
        mBefore = D3D9Spans::UseLoops(GetParam());
    }
    void TearDown() override { D3D9Spans::UseLoops(mBefore); }
    // The initial value matters for skipped widths: TearDown still runs after a skip in SetUp,
    // before mBefore was assigned, and then selects the widest loops.
    D3D9Spans::Loops mBefore = D3D9Spans::WidestLoops();
};

// Each TEST_P below runs once for each width listed here. The lambda's text becomes part of the
// test name, so LoopsName must give distinct names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Loops, D3D9SpanLoops,
                         ::testing::Values(D3D9Spans::Loops::Sse2, D3D9Spans::Loops::Avx2,
                                           D3D9Spans::Loops::Avx512),
                         [](const ::testing::TestParamInfo<D3D9Spans::Loops>& info) {
                             return std::string(LoopsName(info.param));
                         });

// Checks all 65536 products against a / 255 scaling rounded to nearest: 1 * 127 gives (254 + 255)
// / 510 = 0 and 1 * 128 gives (256 + 255) / 510 = 1. No tie can occur, as 255 is odd.
TEST(D3D9PixelMath, ProductsRoundToNearest) {
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(D3D9Pixel::Mul255(a, b), (a * b * 2 + 255) / 510) << a << " * " << b;
    // The weight counts in 1/256 towards the second colour. At 64, alpha goes from 0 to 255 * 64 /
    // 256 = 63.75, rounded to 0x40, and blue from 0x80 to 128 * 192 / 256 = 0x60. Weights 0 and
    // 256 must return an end colour exactly.
    EXPECT_EQ(D3D9Pixel::Lerp(0x00FF0080u, 0xFF00FF00u, 64), 0x40BF4060u);
    EXPECT_EQ(D3D9Pixel::Lerp(0x12345678u, 0x9ABCDEF0u, 0), 0x12345678u);
    EXPECT_EQ(D3D9Pixel::Lerp(0x12345678u, 0x9ABCDEF0u, 256), 0x9ABCDEF0u);
}

TEST_P(D3D9SpanLoops, BilinearSpansMatchSingleSamples) {
    // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(5);
    for (int size : {2, 3, 16, 37}) {
        Pixels texels(static_cast<std::size_t>(size * (size + 1)));
        for (auto& t : texels)
            t = random();
        // The pitch is one texel more than the width, so a loop that steps rows by width reads
        // wrong texels.
        const D3D9TextureView tex{texels.data(), size, size + 1, size};
        // Sixty rounds run once through each combination of the cycles of 3, 4 and 5 that choose
        // wrapU, wrapV and the straight row.
        for (int round = 0; round < 60; ++round) {
            // Draws a coordinate or step between -limit and limit texels in the walk's fixed
            // point, where 2^32 is one texel.
            auto any = [&](double limit) {
                return static_cast<std::int64_t>(
                    std::uniform_real_distribution<double>(-limit, limit)(random) * 4294967296.0);
            };
            // Starts reach 1.5 sizes to either side of 0, so spans also sample outside the
            // texture, where clamping and wrapping differ.
            D3D9Spans::TextureWalk walk{&tex,     round % 3 == 0,  round % 4 == 1,
                                        true,     any(size * 1.5), any(size * 1.5),
                                        any(2.5), any(2.5)};
            if (round % 5 == 0) walk.dt = 0, walk.ds = D3D9Spans::kTexelOne; // the in-place row
            const int n = 1 + static_cast<int>(random() % 41);
            Pixels out(static_cast<std::size_t>(n));
            // The pixels are read through the returned pointer, not from out, because a span that
            // copies one texture row need not be written to out.
            const std::uint32_t* got = D3D9Spans::SampleSpan(walk, n, out.data());
            // The expected position is computed afresh as s + k * ds. Integer steps add up without
            // rounding error, so a loop that accumulates them must land on the same texels and
            // weights.
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(got[k], D3D9Spans::SampleLinear(tex, walk.wrapU, walk.wrapV, walk.s + k * walk.ds,
                                                          walk.t + k * walk.dt))
                    << "size " << size << " round " << round << " pixel " << k;
            // The same walk is sampled again without filtering, which must match SamplePoint at
            // the same positions.
            walk.linear = false;
            got = D3D9Spans::SampleSpan(walk, n, out.data());
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(got[k], D3D9Spans::SamplePoint(tex, walk.wrapU, walk.wrapV, walk.s + k * walk.ds,
                                                         walk.t + k * walk.dt));
        }
    }
}

TEST_P(D3D9SpanLoops, FastBlendsMatchTheGeneralBlend) {
    std::mt19937 random(9);
    D3D9Blend over{true,         D3DBLEND_ONE,         D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
                   D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
    D3D9Blend add{true,         D3DBLEND_ONE, D3DBLEND_ONE,  D3DBLENDOP_ADD,
                  D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD};
    D3D9Blend off{};
    // Reverse subtraction takes the source from the destination, so results below 0 have to be
    // limited the same way by both paths.
    D3D9Blend revsub{true,         D3DBLEND_ONE, D3DBLEND_ONE,          D3DBLENDOP_REVSUBTRACT,
                     D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT};
    // Here the colour is multiplied by source alpha while blending, but the alpha channel uses
    // factor ONE, so colour and alpha need different arithmetic.
    D3D9Blend straight{true,         D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
                       D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
    for (int round = 0; round < 200; ++round) {
        // Lengths from 0 to 69 cover the empty span, spans shorter than a vector and long ones
        // with a scalar tail.
        const int n = static_cast<int>(random() % 70);
        Pixels src(static_cast<std::size_t>(n)), dst(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            // Runs of opaque, clear and mixed source pixels, as sprites have, short and long.
            const int kind = static_cast<int>((k / (round % 2 ? 5 : 17) + round) % 3);
            // Mixed pixels are fully random, so their colour may exceed their alpha. The
            // premultiplied sum can then pass 255, and the fast and general blends must agree
            // there too.
            std::uint32_t p = random();
            // Kind 0 is opaque, kind 1 clear and kind 2 stays random. In round 1 the runs are 5
            // long: pixels 0 to 4 are clear, 5 to 9 mixed and 10 to 14 opaque.
            if (kind == 0) p |= 0xFF000000u;
            if (kind == 1) p = 0;
            src[k] = p;
            dst[k] = random();
        }
        // Both sides start from the same destination and are reset to it before the next blend;
        // otherwise one blend's result would feed the next comparison.
        Pixels fast = dst, general = dst;
        D3D9Spans::OverSpan(fast.data(), src.data(), n);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, over, false, nullptr);
        ASSERT_EQ(fast, general) << "over, round " << round;
        fast = general = dst;
        D3D9Spans::AddSpan(fast.data(), src.data(), n);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, add, false, nullptr);
        ASSERT_EQ(fast, general) << "add, round " << round;
        fast = general = dst;
        D3D9Spans::ReverseSubtractSpan(fast.data(), src.data(), n);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, revsub, false, nullptr);
        ASSERT_EQ(fast, general) << "reverse subtract, round " << round;
        fast = general = dst;
        D3D9Spans::StraightOverSpan(fast.data(), src.data(), n);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, straight, false, nullptr);
        ASSERT_EQ(fast, general) << "straight over, round " << round;
        fast = general = dst;
        // The true argument asks for the opaque copy, matched by the opaque flag given to
        // BlendSpan with blending off.
        D3D9Spans::CopySpan(fast.data(), src.data(), n, true);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, off, true, nullptr);
        ASSERT_EQ(fast, general) << "opaque copy, round " << round;
        const std::uint32_t color = random();
        // This step reads no destination: fast is just the output buffer, and each pixel is the
        // source times one colour.
        D3D9Spans::ModulateSpan(src.data(), color, n, fast.data());
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(fast[k], D3D9Pixel::Modulate(src[k], color));
    }
}

// Follows the three steps of an axis-aligned row: PrepareColumns works out the texture columns
// from s and ds, BlendRows fills them for one t, and LinearRow makes the pixels from them.
// LinearRow gets neither the texture nor t, so all it needs must be in row and columns.
TEST_P(D3D9SpanLoops, AxisAlignedBilinearRowsMatchSingleSamples) {
    // Magnified, copied at fractions, minified, mirrored; clamped and wrapped, reaching
    // past the edges; and every blend the rows take.
    std::mt19937 random(11);
    for (int size : {1, 2, 5, 16}) {
        Pixels texels(static_cast<std::size_t>(size * (size + 2)));
        for (std::size_t i = 0; i < texels.size(); ++i) {
            std::uint32_t& t = texels[i];
            t = random();
            if (random() % 3 == 0) t |= 0xFF000000u; // opaque and clear texels take their own paths
            // Comes last so that three of every seven texels are clear whatever was drawn before.
            if (i % 7 < 3) t = 0;
        }
        const D3D9TextureView tex{texels.data(), size, size + 2, size};
        for (int round = 0; round < 80; ++round) {
            const double steps[] = {1.0 / 8, 2.0 / 3, 1.0, 1.37, 3.0, -0.75};
            const double step = steps[round % 6];
            const auto s = static_cast<std::int64_t>(
                std::uniform_real_distribution<double>(-size * 1.5, size * 1.5)(random) * 4294967296.0);
            const auto t = static_cast<std::int64_t>(
                std::uniform_real_distribution<double>(-size * 1.5, size * 1.5)(random) * 4294967296.0);
            // Up to 4095 units of 2^-32 texel are added, so a nominal step of 1.0 is usually
            // slightly more and its weights drift along the row.
            const auto ds =
                static_cast<std::int64_t>(step * 4294967296.0) + static_cast<std::int64_t>(random() % 4096);
            const bool wrapU = round % 3 == 0, wrapV = round % 4 == 1;
            const int n = 1 + static_cast<int>(random() % 37);
            D3D9Spans::LinearColumns columns;
            // Must come first, as it sets the column count that sizes the row buffer. The widest
            // case here, 37 pixels at 3 texels each, still has to be accepted.
            ASSERT_TRUE(D3D9Spans::PrepareColumns(s, ds, n, columns));
            // Four 16-bit values per column, one for each channel.
            std::vector<std::uint16_t> row(static_cast<std::size_t>(columns.count) * 4);
            D3D9Spans::BlendRows(tex, wrapU, wrapV, t, columns, row.data());
            // White leaves samples unchanged under Modulate, so odd rounds test the untinted path
            // and even rounds a random tint.
            const std::uint32_t color = round % 2 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
            Pixels dst(static_cast<std::size_t>(n));
            for (auto& d : dst)
                d = random();
            Pixels samples(static_cast<std::size_t>(n));
            // The expected samples do not depend on the blend, so they are computed once and serve
            // all entries of kRowBlends.
            for (int k = 0; k < n; ++k)
                samples[k] =
                    D3D9Pixel::Modulate(D3D9Spans::SampleLinear(tex, wrapU, wrapV, s + k * ds, t), color);
            for (const auto& b : kRowBlends) {
                Pixels fast = dst, general = dst;
                D3D9Spans::LinearRow(fast.data(), row.data(), columns, n, color, b.row);
                D3D9Spans::BlendSpan(general.data(), samples.data(), n, *b.blend, b.opaque, nullptr);
                ASSERT_EQ(fast, general)
                    << "size " << size << " round " << round << " blend " << static_cast<int>(b.row);
            }
        }
    }
    // Far more columns than pixels: left to the general loop.
    D3D9Spans::LinearColumns columns;
    // Eight pixels at 40 texels each put the first and last samples 280 texels apart, and
    // PrepareColumns must report that it will not take the row.
    EXPECT_FALSE(D3D9Spans::PrepareColumns(0, std::int64_t{40} << 32, 8, columns));
}

TEST_P(D3D9SpanLoops, AffineSpansMatchSingleSamples) {
    // Turned and scaled walks across textures of even and odd sizes, clamped and wrapped on
    // either axis, starting and ending outside them; spans of every tail length, every blend,
    // tinted and not. The texels end exactly at the last one, so that a read past the
    // texture shows under the sanitizers; guard pixels around each span catch stray writes.
    std::mt19937 random(17);
    // The sizes include a pitch wider than the width, odd sides and a texture one texel wide,
    // whose horizontal neighbours always lie outside it.
    const struct {
        int width, height, pitch;
    } sizes[] = {{2, 2, 2}, {16, 8, 19}, {5, 7, 5}, {64, 64, 64}, {1, 4, 1}};
    // The literal near pi / 2 gives a nearly vertical walk, and 3.14159 falls just short of pi, so
    // t still creeps by a tiny amount per pixel.
    const double angles[] = {0.0, 0.3, 1.0, 1.5707963267948966, 2.5, -0.7, 3.14159};
    const double scales[] = {0.4, 1.0, 1.7, 3.0};
    // The lengths sit on and beside multiples of 4, 8 and 16, where a vector loop hands over to
    // its tail.
    const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 64, 100};
    const int guard = 9;
    int round = 0;
    for (const auto& size : sizes) {
        // The last row has no padding: 16 x 8 with pitch 19 makes 19 * 7 + 16 = 149 texels.
        Pixels texels(static_cast<std::size_t>(size.pitch * (size.height - 1) + size.width));
        for (std::size_t i = 0; i < texels.size(); ++i) {
            std::uint32_t& t = texels[i];
            t = random();
            if (random() % 3 == 0) t |= 0xFF000000u;
            if (i % 11 < 4) t = 0; // runs of clear texels, which the blends skip
        }
        const D3D9TextureView tex{texels.data(), size.width, size.height, size.pitch};
        for (double angle : angles) {
            for (double scale : scales) {
                for (int n : lengths) {
                    ++round;
                    // The step is a unit vector at the angle divided by the scale, so scale 0.4
                    // moves 2.5 texels per pixel and scale 3.0 a third of a texel.
                    const double ds = std::cos(angle) / scale, dt = std::sin(angle) / scale;
                    // Rounds down for negative values too, where a plain cast would round towards
                    // zero.
                    auto fixed = [](double v) {
                        return static_cast<std::int64_t>(std::floor(v * 4294967296.0));
                    };
                    // From outside the texture, through it and out, or at a random place near it.
                    const double cs = size.width / 2.0, ct = size.height / 2.0;
                    const bool through = round % 3 != 0;
                    const double jitter = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
                    // Starting half a span before the centre puts the middle of the walk there,
                    // give or take the jitter. With width 16, ds = 1 and n = 64 it runs from about
                    // -24 to 40, entering and leaving the texture.
                    const double s0 =
                        through
                            ? cs - ds * n / 2 + jitter
                            : std::uniform_real_distribution<double>(-size.width, 2.0 * size.width)(random);
                    const double t0 =
                        through
                            ? ct - dt * n / 2 - jitter
                            : std::uniform_real_distribution<double>(-size.height, 2.0 * size.height)(random);
                    // Over four rounds the wrap flags go through U alone, both, V alone and
                    // neither. One round in nine uses point sampling instead of linear.
                    D3D9Spans::TextureWalk walk{&tex,
                                                round % 4 == 1 || round % 4 == 2,
                                                round % 4 == 2 || round % 4 == 3,
                                                round % 9 != 0,
                                                fixed(s0),
                                                fixed(t0),
                                                fixed(ds),
                                                fixed(dt)};
                    const std::uint32_t color =
                        round % 2 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
                    Pixels samples(static_cast<std::size_t>(n));
                    // Builds the expected pixels one at a time with the single-sample functions,
                    // tinted before any blending.
                    for (int k = 0; k < n; ++k) {
                        const std::int64_t s = walk.s + k * walk.ds, t = walk.t + k * walk.dt;
                        samples[k] = D3D9Pixel::Modulate(
                            walk.linear ? D3D9Spans::SampleLinear(tex, walk.wrapU, walk.wrapV, s, t)
                                        : D3D9Spans::SamplePoint(tex, walk.wrapU, walk.wrapV, s, t),
                            color);
                    }
                    Pixels dst(static_cast<std::size_t>(n + 2 * guard));
                    for (auto& d : dst)
                        d = random();
                    // Whole buffers are compared, guards included, so a write before or after the
                    // span fails even when its pixels are right.
                    for (const auto& b : kRowBlends) {
                        Pixels fast = dst, general = dst;
                        D3D9Spans::SampleBlendSpan(fast.data() + guard, walk, n, color, b.row);
                        D3D9Spans::BlendSpan(general.data() + guard, samples.data(), n, *b.blend, b.opaque,
                                             nullptr);
                        ASSERT_EQ(fast, general)
                            << "texture " << size.width << " x " << size.height << ", angle " << angle
                            << ", scale " << scale << ", " << n << " pixels, wrap " << walk.wrapU
                            << walk.wrapV << ", linear " << walk.linear << ", blend "
                            << static_cast<int>(b.row);
                    }
                }
            }
        }
    }
}

// Walks from millions of texels away, and steps of a million texels a pixel: beyond
// what 32-bit lanes hold, which the loops must notice.
TEST_P(D3D9SpanLoops, FarAffineWalksMatchSingleSamples) {
    Pixels texels(8 * 8);
    // The lowest byte is 7 * (i + 1) modulo 256, which differs for all 64 texels, so a sample from
    // the wrong place shows up.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0x01030507u * static_cast<std::uint32_t>(i + 1) | 0xFF000000u;
    const D3D9TextureView tex{texels.data(), 8, 8, 8};
    // One step is 2^20 texels. Counted in 1/256 texel that is 2^28 per pixel, so eight steps
    // already reach 2^31, more than a signed 32-bit lane can hold.
    const std::int64_t far = std::int64_t{20000000} << 32, step = std::int64_t{1} << 52;
    const struct {
        std::int64_t s, t, ds, dt;
    } walks[] = {{-far, 3 * D3D9Spans::kTexelOne, D3D9Spans::kTexelOne / 3, D3D9Spans::kTexelOne / 7},
                 {far, -far, -D3D9Spans::kTexelOne / 5, D3D9Spans::kTexelOne / 2},
                 {D3D9Spans::kTexelOne, D3D9Spans::kTexelOne * 2, step, -step / 3}};
    for (const auto& wk : walks) {
        // Bit 0 of wrap turns on wrapU and bit 1 wrapV, which gives the four combinations.
        for (int wrap = 0; wrap < 4; ++wrap) {
            const D3D9Spans::TextureWalk walk{&tex, (wrap & 1) != 0, (wrap & 2) != 0, true, wk.s, wk.t, wk.ds,
                                              wk.dt};
            Pixels out(20, 0);
            // White with a plain copy writes the samples unchanged, so they can be compared
            // directly with SampleLinear.
            D3D9Spans::SampleBlendSpan(out.data(), walk, 20, 0xFFFFFFFFu, D3D9Spans::RowBlend::Copy);
            for (int k = 0; k < 20; ++k)
                ASSERT_EQ(out[k], D3D9Spans::SampleLinear(tex, walk.wrapU, walk.wrapV, walk.s + k * walk.ds,
                                                          walk.t + k * walk.dt))
                    << "walk from " << wk.s << ", wrap " << wrap << ", pixel " << k;
        }
    }
}

TEST_P(D3D9SpanLoops, TintedAndFlatOverMatchTheGeneralBlend) {
    std::mt19937 random(13);
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(random() % 70);
        Pixels src(static_cast<std::size_t>(n)), dst(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            // Clear runs are 6 pixels long in odd rounds and 17 in even ones, so they begin and
            // end at varying places within a vector.
            src[k] = (k / (round % 2 ? 6 : 17) + round) % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
            dst[k] = random();
        }
        // Rounds divisible by 5 use an opaque colour, other rounds divisible by 7 use 0 and the
        // rest are random. Round 35 counts as opaque, since that test comes first.
        const std::uint32_t color = round % 5 == 0 ? 0xFF000000u | random() : round % 7 == 0 ? 0 : random();
        Pixels fast = dst, general = dst, tinted(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            tinted[k] = D3D9Pixel::Modulate(src[k], color);
        // Tints and blends in one pass; the expected side tints into a buffer first and then
        // blends, so rounding after the tint must be the same.
        D3D9Spans::ModulateOverSpan(fast.data(), src.data(), color, n);
        D3D9Spans::BlendSpan(general.data(), tinted.data(), n, over, false, nullptr);
        ASSERT_EQ(fast, general) << "tinted, round " << round;
        fast = general = dst;
        D3D9Spans::OverColorSpan(fast.data(), color, n);
        // A flat colour equals a source of n copies of it. The temporary vector lives until the
        // call ends, so its pointer stays valid throughout.
        D3D9Spans::BlendSpan(general.data(), Pixels(static_cast<std::size_t>(n), color).data(), n, over,
                             false, nullptr);
        ASSERT_EQ(fast, general) << "flat, round " << round;
    }
}

// The rows of a rectangle, each as its own span would blend it; the pixels between the
// rows (the pitches are wider) are left alone.
TEST_P(D3D9SpanLoops, RowsOfARectangleMatchTheirSpans) {
    std::mt19937 random(17);
    for (int round = 0; round < 100; ++round) {
        const int n = static_cast<int>(random() % 40) + 1, rows = static_cast<int>(random() % 5) + 1;
        // Pitches count pixels, not bytes. Source rows may be packed tightly, with a pitch equal
        // to n.
        const std::size_t srcPitch = static_cast<std::size_t>(n) + random() % 3;
        // At least one pixel lies between destination rows, so a write past a row's end is caught.
        const std::size_t dstPitch = static_cast<std::size_t>(n) + 1 + random() % 9;
        Pixels src(srcPitch * static_cast<std::size_t>(rows)), dst(dstPitch * static_cast<std::size_t>(rows));
        // Clear runs of 7 continue across row ends, so they start at different columns from row to
        // row.
        for (std::size_t k = 0; k < src.size(); ++k)
            src[k] =
                (k / 7 + static_cast<std::size_t>(round)) % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
        for (std::uint32_t& p : dst)
            p = random();
        const std::uint32_t color = round % 4 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
        for (bool tinted : {false, true}) {
            Pixels rows2 = dst, spans = dst;
            if (tinted)
                D3D9Spans::ModulateOverRows(rows2.data(), dstPitch, src.data(), srcPitch, color, n, rows);
            else
                D3D9Spans::OverRows(rows2.data(), dstPitch, src.data(), srcPitch, n, rows);
            // Expected result: the single-span functions, tested above against the general blend,
            // applied row by row at the same pitches.
            for (int y = 0; y < rows; ++y) {
                std::uint32_t* d = spans.data() + static_cast<std::size_t>(y) * dstPitch;
                const std::uint32_t* t = src.data() + static_cast<std::size_t>(y) * srcPitch;
                if (tinted)
                    D3D9Spans::ModulateOverSpan(d, t, color, n);
                else
                    D3D9Spans::OverSpan(d, t, n);
            }
            ASSERT_EQ(rows2, spans) << (tinted ? "tinted" : "plain") << ", round " << round;
        }
    }
}

} // namespace

// A primitive's spans queued together blend as each span on its own does: turned and scaled
// walks over clamped and wrapped textures, rows of every length (one longer than the queue
// holds), every blend, tinted and not; and walks whose lanes end just inside and just past
// what the group loop holds, which must notice the second.
TEST_P(D3D9SpanLoops, QueuedSpansMatchTheirSpans) {
    std::mt19937 random(23);
    Pixels texels(32 * 16);
    // Three of every 13 texels are clear; of the others, those at odd indices are made opaque.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = i % 13 < 3 ? 0 : static_cast<std::uint32_t>(random()) | (i % 2 ? 0xFF000000u : 0u);
    const D3D9TextureView tex{texels.data(), 32, 16, 32};
    // The same texels as row pairs, which a second queue reads.
    std::vector<std::uint64_t> pairs;
    // The queue is given just a pointer to this vector, so it must stay alive and unresized until
    // the last Flush.
    D3D9Spans::MakeRowPairs(tex, pairs);
    const std::int64_t one = D3D9Spans::kTexelOne;
    // 2^21 texels: 2^29 in the loops' 1/256 texels.
    const std::int64_t edge = std::int64_t{1} << 53;
    const struct {
        double angle, scale;
        std::int64_t s, t;
        int width, height;
        // Asserted for AVX-512 alone. At 20 texels before the edge, the row's last pixel lies
        // about 19 texels on and still before it, but a group of lanes running on past the row's
        // end would cross it, so Start must refuse.
        bool fits; // the AVX-512 loops take it
    } walks[] = {{0.3, 1.0, -3 * one, 5 * one, 40, 30, true},
                 {2.5, 0.6, 20 * one, -one / 3, 70, 20, true},
                 {-0.7, 1.7, 7 * one, 9 * one, 5000, 3, true},
                 {1.5707963267948966, 3.0, one / 7, one / 5, 17, 17, true},
                 {0.0, 0.999, edge - 40 * one, 3 * one, 20, 2, true},
                 {0.0, 0.999, edge - 20 * one, 3 * one, 20, 2, false},
                 {0.0, -0.5, one, -edge + 40 * one, 20, 2, true}};
    const int guard = 9;
    int round = 0;
    for (const auto& w : walks) {
        for (int wrap = 0; wrap < 4; ++wrap) {
            for (const auto& b : kRowBlends) {
                ++round;
                auto fixed = [](double v) { return static_cast<std::int64_t>(std::floor(v * 4294967296.0)); };
                // These are s and t per pixel; the row step below is the same vector turned by a
                // quarter, (-s, c), so the rectangle is rotated without skew.
                const double c = std::cos(w.angle) / w.scale, s = std::sin(w.angle) / w.scale;
                const D3D9Spans::TextureWalk walk{&tex, (wrap & 1) != 0, (wrap & 2) != 0, true, w.s,
                                                  w.t,  fixed(c),        fixed(s)};
                const std::int64_t sdy = fixed(-s), tdy = fixed(c);
                const std::uint32_t color = round % 2 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
                const std::size_t pitch = static_cast<std::size_t>(w.width + 2 * guard);
                Pixels dst(pitch * static_cast<std::size_t>(w.height));
                for (auto& d : dst)
                    d = random();
                Pixels queued = dst, single = dst, paired = dst;
                D3D9Spans::AffineQueue queue, pairQueue;
                // Start may refuse a walk, and the spans then have to be drawn directly, as the
                // else branch below does.
                const bool started = queue.Start(walk, sdy, tdy, w.width, w.height, color, b.row);
                // The pairs are handed over after a successful Start and before the first Add.
                // Both queues get equal arguments, so started also decides for pairQueue.
                if (pairQueue.Start(walk, sdy, tdy, w.width, w.height, color, b.row))
                    pairQueue.UsePairs(pairs.data());
                if (GetParam() == D3D9Spans::Loops::Avx512) {
                    ASSERT_EQ(started, w.fits) << "walk " << &w - walks;
                }
                for (int y = 0; y < w.height; ++y) {
                    // Spans of any length inside the row, the first and last rows whole.
                    const int x0 = y == 0 || y + 1 == w.height ? 0 : static_cast<int>(random() % w.width);
                    // At most w.width - x0 pixels, so a span never leaves its row. Walks of height
                    // 2 have whole rows only.
                    const int n = y == 0 || y + 1 == w.height
                                      ? w.width
                                      : 1 + static_cast<int>(random() % static_cast<unsigned>(w.width - x0));
                    const std::size_t at = static_cast<std::size_t>(y) * pitch + guard + x0;
                    // The position is derived from the walk's origin by whole pixel and row steps,
                    // so it is exact, and the queue and the direct call get the same start.
                    const std::int64_t s0 = walk.s + x0 * walk.ds + y * sdy,
                                       t0 = walk.t + x0 * walk.dt + y * tdy;
                    D3D9Spans::TextureWalk row = walk;
                    row.s = s0;
                    row.t = t0;
                    D3D9Spans::SampleBlendSpan(single.data() + at, row, n, color, b.row);
                    if (started) {
                        queue.Add(queued.data() + at, s0, t0, n);
                        pairQueue.Add(paired.data() + at, s0, t0, n);
                    } else {
                        D3D9Spans::SampleBlendSpan(queued.data() + at, row, n, color, b.row);
                        D3D9Spans::SampleBlendSpan(paired.data() + at, row, n, color, b.row);
                    }
                }
                // Added spans may still be waiting, so both queues must be flushed before their
                // pixels are compared.
                queue.Flush();
                pairQueue.Flush();
                ASSERT_EQ(paired, single) << "row pairs, walk " << &w - walks << ", wrap " << wrap
                                          << ", blend " << static_cast<int>(b.row);
                ASSERT_EQ(queued, single)
                    << "walk " << &w - walks << ", wrap " << wrap << ", blend " << static_cast<int>(b.row);
            }
        }
    }
}
