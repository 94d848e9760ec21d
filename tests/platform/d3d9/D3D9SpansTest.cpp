// The span loops against the per-pixel rules they speed up: vector paths, their scalar
// tails and the general blend must give the same pixels.
#include "platform/d3d9/D3D9Spans.h"

#include "platform/d3d9/D3D9PixelMath.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Pixels = std::vector<std::uint32_t>;

TEST(D3D9PixelMath, ProductsRoundToNearest) {
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(D3D9Pixel::Mul255(a, b), (a * b * 2 + 255) / 510) << a << " * " << b;
    EXPECT_EQ(D3D9Pixel::Lerp(0x00FF0080u, 0xFF00FF00u, 64), 0x40BF4060u);
    EXPECT_EQ(D3D9Pixel::Lerp(0x12345678u, 0x9ABCDEF0u, 0), 0x12345678u);
    EXPECT_EQ(D3D9Pixel::Lerp(0x12345678u, 0x9ABCDEF0u, 256), 0x9ABCDEF0u);
}

TEST(D3D9SpanLoops, BilinearSpansMatchSingleSamples) {
    std::mt19937 random(5);
    for (int size : {2, 3, 16, 37}) {
        Pixels texels(static_cast<std::size_t>(size * (size + 1)));
        for (auto& t : texels)
            t = random();
        const D3D9TextureView tex{texels.data(), size, size + 1, size};
        for (int round = 0; round < 60; ++round) {
            auto any = [&](double limit) {
                return static_cast<std::int64_t>(
                    std::uniform_real_distribution<double>(-limit, limit)(random) * 4294967296.0);
            };
            D3D9Spans::TextureWalk walk{&tex,     round % 3 == 0,  round % 4 == 1,
                                        true,     any(size * 1.5), any(size * 1.5),
                                        any(2.5), any(2.5)};
            if (round % 5 == 0) walk.dt = 0, walk.ds = D3D9Spans::kTexelOne; // the in-place row
            const int n = 1 + static_cast<int>(random() % 41);
            Pixels out(static_cast<std::size_t>(n));
            const std::uint32_t* got = D3D9Spans::SampleSpan(walk, n, out.data());
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(got[k], D3D9Spans::SampleLinear(tex, walk.wrapU, walk.wrapV, walk.s + k * walk.ds,
                                                          walk.t + k * walk.dt))
                    << "size " << size << " round " << round << " pixel " << k;
            walk.linear = false;
            got = D3D9Spans::SampleSpan(walk, n, out.data());
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(got[k], D3D9Spans::SamplePoint(tex, walk.wrapU, walk.wrapV, walk.s + k * walk.ds,
                                                         walk.t + k * walk.dt));
        }
    }
}

TEST(D3D9SpanLoops, FastBlendsMatchTheGeneralBlend) {
    std::mt19937 random(9);
    D3D9Blend over{true,         D3DBLEND_ONE,         D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
                   D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
    D3D9Blend add{true,         D3DBLEND_ONE, D3DBLEND_ONE,  D3DBLENDOP_ADD,
                  D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD};
    D3D9Blend off{};
    D3D9Blend revsub{true,         D3DBLEND_ONE, D3DBLEND_ONE,          D3DBLENDOP_REVSUBTRACT,
                     D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT};
    D3D9Blend straight{true,         D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
                       D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(random() % 40);
        Pixels src(static_cast<std::size_t>(n)), dst(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            // Runs of opaque, clear and mixed source pixels, as sprites have.
            const int kind = static_cast<int>((k / 5 + round) % 3);
            std::uint32_t p = random();
            if (kind == 0) p |= 0xFF000000u;
            if (kind == 1) p = 0;
            src[k] = p;
            dst[k] = random();
        }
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
        D3D9Spans::CopySpan(fast.data(), src.data(), n, true);
        D3D9Spans::BlendSpan(general.data(), src.data(), n, off, true, nullptr);
        ASSERT_EQ(fast, general) << "opaque copy, round " << round;
        const std::uint32_t color = random();
        D3D9Spans::ModulateSpan(src.data(), color, n, fast.data());
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(fast[k], D3D9Pixel::Modulate(src[k], color));
    }
}

} // namespace
