// The rain layers: their depth presets and drops, the renewal ranges, the shared wind and its
// driver, and the drops' transforms as a layer draws them into one batch.

#include "game/effects/Rain.h"

#include "base/MTRand.h"
#include "base/Transform2D.h"
#include "engine/Noise.h"
#include "game/scenes/RainFactory.h"
#include "game/shell/SharedWind.h"
#include "graphics/Image.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

class RainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Rain::sLiveLayers, 0);
        SeedRandom(77);
    }
    void TearDown() override { EXPECT_EQ(Rain::sLiveLayers, 0); }
};

TEST_F(RainTest, EachDepthHasItsPresetAndALayerStartsFullOfDropsOfItsDepth) {
    struct Case {
        int depth;
        float y;
        size_t drops;
        int fallLimit;
        int zMin, zMax;
    };
    const Case cases[] = {
        {0, 0.0f, 80, 920, 0, 2000},       // the application's height (720 without one) + 200
        {1, 0.0f, 250, 720, 2000, 4000},   //
        {2, 0.0f, 750, 400, 5000, 7000},   //
        {0, 300.0f, 80, 300, 0, 2000},     // 300 higher, and renewed once past 300
        {2, -50.0f, 750, -50, 5000, 7000}, //
        {3, 0.0f, 0, 0, 0, 0},             // no such depth: no drops
        {-1, 120.0f, 0, 120, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " y " << c.y);
        Rain rain(c.depth, c.y);
        EXPECT_EQ(rain.mY, -c.y);
        EXPECT_EQ(rain.mX, 0.0f);
        EXPECT_FALSE(rain.mMouseVisible);
        EXPECT_EQ(rain.mFallLimit, c.fallLimit);
        ASSERT_EQ(rain.mDrops.size(), c.drops);
        float lowest = 1e9f, highest = -1e9f;
        for (const RainDrop& drop : rain.mDrops) {
            EXPECT_GE(drop.z, static_cast<float>(c.zMin));
            EXPECT_LT(drop.z, static_cast<float>(c.zMax));
            EXPECT_FLOAT_EQ(drop.scale, (8000.0f - drop.z) / 8000.0f);
            EXPECT_FLOAT_EQ(drop.speed, drop.scale * 22.0f);
            EXPECT_GE(drop.x, 1280000.0f);
            EXPECT_LE(drop.x, 1281280.0f);
            EXPECT_GE(drop.cel, 0);
            EXPECT_LE(drop.cel, 2);
            lowest = std::min(lowest, drop.y);
            highest = std::max(highest, drop.y);
        }
        // Spread from above the top to the fall limit, so the layer starts full.
        if (c.drops > 0 && c.fallLimit > 0) {
            EXPECT_GE(lowest, -400.0f);
            EXPECT_LT(lowest, -300.0f);
            EXPECT_LT(highest, static_cast<float>(c.fallLimit));
            EXPECT_GT(highest, static_cast<float>(c.fallLimit) - 100.0f);
        }
    }
}

TEST_F(RainTest, ADropIsRenewedInItsRangesEvenForBoundsAtOrAboveTheTop) {
    struct Case {
        int yBound;
        int zMin, zMax;
        int yLow, yHigh; // the y seen, both ends reached over the draws
        int alphaLow, alphaHigh;
    };
    const Case cases[] = {
        {-150, 0, 1, -400, -151, 30, 59},       // the renewal of the nearest drops
        {-150, 6999, 7000, -400, -151, 24, 48}, // the farthest: 30 .. 59 times 0.825
        {-399, 0, 2000, -400, -400, 24, 59},    // the one y left
        {-400, 0, 2000, -400, -400, 24, 59},    // none left: the top itself
        {-401, 0, 2000, -400, -400, 24, 59},    // inverted: not a raw 31-bit value
        {INT_MIN, 0, 2000, -400, -400, 24, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yBound);
        int yLow = INT_MAX, yHigh = INT_MIN, alphaLow = 255, alphaHigh = 0;
        for (int i = 0; i < 20000; ++i) {
            RainDrop drop;
            Rain::ResetDrop(drop, c.yBound, c.zMin, c.zMax);
            ASSERT_EQ(drop.y, std::floor(drop.y));
            yLow = std::min(yLow, static_cast<int>(drop.y));
            yHigh = std::max(yHigh, static_cast<int>(drop.y));
            ASSERT_GE(drop.z, c.zMin);
            ASSERT_LT(drop.z, c.zMax);
            alphaLow = std::min(alphaLow, drop.alpha);
            alphaHigh = std::max(alphaHigh, drop.alpha);
        }
        EXPECT_EQ(yLow, c.yLow);
        EXPECT_EQ(yHigh, c.yHigh);
        if (c.zMax - c.zMin == 1) {
            EXPECT_EQ(alphaLow, c.alphaLow);
            EXPECT_EQ(alphaHigh, c.alphaHigh);
        } else {
            EXPECT_GE(alphaLow, c.alphaLow);
            EXPECT_LE(alphaHigh, c.alphaHigh);
        }
    }
    // A bound as high as an int goes still gives a y below it.
    RainDrop drop;
    Rain::ResetDrop(drop, INT_MAX, 0, 2000);
    EXPECT_GE(drop.y, -400.0f);
}

TEST_F(RainTest, AnyYPlacesTheLayerWithoutOverflowAndItsDropsKeepFalling) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float y : {-500.0f, 2147483648.0f, -2147483648.0f, 1e30f, -1e30f, infinity, -infinity, nan}) {
        SCOPED_TRACE(y);
        Rain rain(1, y);
        EXPECT_TRUE(std::isfinite(rain.mY));
        if (!std::isnan(y)) {
            EXPECT_EQ(rain.mY > 0, y < 0);
            EXPECT_EQ(rain.mFallLimit > 0, y > 0);
        }
        // Below -400 every drop starts at the top, and is renewed there at once.
        if (y == -500.0f) {
            for (const RainDrop& drop : rain.mDrops)
                EXPECT_EQ(drop.y, -400.0f);
        }
        rain.UpdateSmoothSelf(1.0f);
        for (const RainDrop& drop : rain.mDrops)
            ASSERT_TRUE(std::isfinite(drop.y));
    }
}

TEST_F(RainTest, TheFirstLayerDrivesTheSharedWindAndWhenItGoesTheWindStaysAsItWas) {
    auto driver = std::make_unique<Rain>(0, 0.0f);
    EXPECT_TRUE(driver->mWindDriver);
    EXPECT_EQ(gSharedWindSpeed, 0.0f);
    EXPECT_EQ(gSharedWindAccumulated, 0.0f);
    EXPECT_GE(Rain::sNoisePhase, 0.0);
    EXPECT_LE(Rain::sNoisePhase, 10000.0);
    EXPECT_FLOAT_EQ(Rain::sTilt, std::atan2(Noise1(Rain::sNoisePhase), 1.0f));

    auto second = std::make_unique<Rain>(2, 0.0f);
    EXPECT_FALSE(second->mWindDriver);
    EXPECT_EQ(Rain::sLiveLayers, 2);

    // Only the driver moves the phase, by 0.0002 per update period.
    const double phase = Rain::sNoisePhase;
    second->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(Rain::sNoisePhase, phase);
    float accumulated = 0.0f;
    for (float step : {1.0f, 0.5f, 2.5f}) {
        const double before = Rain::sNoisePhase;
        driver->UpdateSmoothSelf(step);
        EXPECT_DOUBLE_EQ(Rain::sNoisePhase, before + step * 0.0002);
        EXPECT_EQ(gSharedWindSpeed, Noise1(Rain::sNoisePhase));
        EXPECT_FLOAT_EQ(Rain::sTilt, std::atan2(gSharedWindSpeed, 1.0f));
        accumulated += std::fabs(gSharedWindSpeed);
        EXPECT_FLOAT_EQ(gSharedWindAccumulated, accumulated);
    }
    // A phase where the noise is far from 0, so the drift shows.
    Rain::sNoisePhase = 10.37;
    driver->UpdateSmoothSelf(1.0f);
    const float wind = gSharedWindSpeed;
    const float tilt = Rain::sTilt;
    ASSERT_GT(std::fabs(wind), 0.01f);

    driver.reset();
    EXPECT_EQ(Rain::sLiveLayers, 1);
    const RainDrop before = second->mDrops[0];
    second->mDrops[0].y = 0.0f; // well above its fall limit of 400
    for (int i = 0; i < 5; ++i)
        second->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(gSharedWindSpeed, wind);
    EXPECT_EQ(Rain::sTilt, tilt);
    // It still falls by its speed and drifts by the frozen wind.
    EXPECT_FLOAT_EQ(second->mDrops[0].y, 5.0f * before.speed);
    EXPECT_NEAR(second->mDrops[0].x, before.x + 5.0f * wind * before.speed, 0.5f);

    // A layer made while another lives never drives; once all are gone, the next one does.
    auto third = std::make_unique<Rain>(1, 0.0f);
    EXPECT_FALSE(third->mWindDriver);
    second.reset();
    third->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(gSharedWindSpeed, wind);
    third.reset();
    Rain next(1, 0.0f);
    EXPECT_TRUE(next.mWindDriver);
    EXPECT_EQ(gSharedWindSpeed, 0.0f);
}

TEST_F(RainTest, ADropPastTheFallLimitStartsAgainAboveTheLayer) {
    Rain rain(0, 300.0f);
    for (RainDrop& drop : rain.mDrops)
        drop.y = 299.0f;
    rain.UpdateSmoothSelf(1.0f);
    // Every drop moves at least 22 x 0.75 pixels: all passed 300 and were renewed.
    for (const RainDrop& drop : rain.mDrops) {
        EXPECT_GE(drop.y, -400.0f);
        EXPECT_LT(drop.y, -150.0f);
    }
}

TEST_F(RainTest, EveryDropInViewIsDrawnThroughItsTransformInOneBatchOfTheLayersImage) {
    Image image;
    image.mWidth = 30;
    image.mHeight = 40;
    image.mColumns = 3;
    image.mRows = 1;
    Rain rain(0, 0.0f);
    rain.mImage = &image;
    ASSERT_EQ(rain.mDrops.size(), 80u);
    for (RainDrop& drop : rain.mDrops)
        drop.y = 300.0f;
    // Drifted past either end of the screen's width: drawn back inside it.
    rain.mDrops[0].x = 1280000.0f + 1300.5f;
    rain.mDrops[1].x = -10.0f;
    rain.mDrops[2].cel = 2;
    // With the layer 20 higher, and a cel reaching 20.6 from its centre at scale 1: wholly above
    // the screen, just reaching into it from below, and wholly below it.
    rain.mDrops[3].y = -50.0f;
    rain.mDrops[4].y = 760.0f;
    rain.mDrops[4].scale = 1.0f;
    rain.mDrops[5].y = 770.0f;
    Rain::sTilt = 0.25f;

    RecordingImage screen(1280, 720);
    Graphics g(&screen);
    g.Translate(5.0f, -20.0f);
    rain.Draw(&g);
    // The layer leaves the context as it found it.
    EXPECT_FALSE(g.mBatching);
    EXPECT_FALSE(g.mColorizeImages);

    const std::vector<SlotCall> calls = screen.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "DrawTriangles");
    EXPECT_EQ(calls[0].image, &image);
    ASSERT_EQ(calls[0].quads.size(), rain.mDrops.size() - 2);
    size_t quadIndex = 0;
    for (size_t i = 0; i < rain.mDrops.size(); ++i) {
        if (i == 3 || i == 5) continue;
        SCOPED_TRACE(i);
        const RainDrop& drop = rain.mDrops[i];
        const BatchQuad& quad = calls[0].quads[quadIndex++];
        float x = std::fmod(drop.x, 1280.0f);
        if (x < 0.0f) x += 1280.0f;
        if (i == 0) {
            EXPECT_FLOAT_EQ(x, 20.5f);
        } else if (i == 1) {
            EXPECT_FLOAT_EQ(x, 1270.0f);
        }
        Transform2D expected;
        expected.Scale(drop.scale, drop.scale);
        expected.Rotate(0.25f);
        expected.Translate(x, drop.y);
        const Matrix4& m = expected.GetMatrix();
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(quad.mMatrix[k], m.m[k]) << k;
        EXPECT_EQ(quad.mKind, 0);
        EXPECT_EQ(quad.mX, 5.0f);
        EXPECT_EQ(quad.mY, -20.0f);
        EXPECT_TRUE(quad.mSource.Equals(FRect(10.0f * static_cast<float>(drop.cel), 0.0f, 10.0f, 40.0f)));
        EXPECT_EQ(quad.mColor.a, drop.alpha);
        EXPECT_EQ(quad.mColor.r, 255);
    }

    // An image of one cel shows it for every shape.
    image.mColumns = 1;
    rain.Draw(&g);
    const std::vector<SlotCall> single = screen.TakeCalls();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].quads[2].mSource.Equals(FRect(0.0f, 0.0f, 30.0f, 40.0f)));

    // Under a transform of the context, where the drops land is not known: all are drawn.
    Matrix4 turn;
    turn.LoadIdentity();
    g.SetTransform(turn);
    rain.Draw(&g);
    const std::vector<SlotCall> transformed = screen.TakeCalls();
    ASSERT_EQ(transformed.size(), 1u);
    EXPECT_EQ(transformed[0].quads.size(), rain.mDrops.size());
}

TEST_F(RainTest, TheRainFactoryMakesLayersOfTheDepthAtTheWidgetsPlace) {
    std::unique_ptr<Widget> layer(GetRainFactory()->CreateRain(2, 120.0f));
    auto* rain = dynamic_cast<Rain*>(layer.get());
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->mDrops.size(), 750u);
    EXPECT_EQ(rain->mY, -120.0f);
}

} // namespace
