#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetFlagsState.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/ScratchPool.h"
#include "graphics/ShaderProgram.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/graphics/RendererFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

using Region = std::function<std::uint32_t(int x, int y)>;

std::function<bool(int, int)> Box(int left, int top, int width, int height) {
    return [=](int x, int y) { return x >= left && x < left + width && y >= top && y < top + height; };
}

class DynamicWidgetDrawTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        ASSERT_TRUE(StartRenderer());
        mScreen = mRenderer->GetScreenImage();
        Restart();
    }
    // A grey screen and no widgets.
    void Restart() {
        mRoots.clear();
        Graphics g(mScreen);
        g.SetColor(Color(kGrey));
        g.FillRect(0, 0, kWidth, kHeight);
        DrainScratchPool();
    }
    void TearDown() override {
        mRoots.clear();
        DrainScratchPool();
        DynamicWidget::ForgetOpacityThreshold();
        RendererFixture::TearDown();
    }

    DynamicWidget* Root(int x, int y, Image* image) {
        return mRoots.emplace_back(std::make_unique<DynamicWidget>(x, y, image, 1.0f)).get();
    }
    static DynamicWidget* Child(DynamicWidget* parent, int x, int y, Image* image) {
        auto* child = new DynamicWidget(x, y, image, 1.0f);
        parent->AddWidget(child);
        return child;
    }

    // The tree walk's draw of one top-level widget.
    void Draw(DynamicWidget* root) {
        Graphics g(mScreen);
        WidgetFlagsState state;
        state.mAboveModalFlags = state.mBelowModalFlags = kWidgetFlagsDefault;
        g.Translate(root->mX, root->mY);
        root->DrawAll(&state, &g);
    }

    void ExpectScreen(const Region& expected) { ExpectPixels(ScreenPixels(), expected); }

    // Cel 0 red, cel 1 blue, side by side.
    Image* TwoCels(int side) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(2 * side * side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < 2 * side; ++x)
                pixels[static_cast<size_t>(y * 2 * side + x)] = x < side ? kRed : kBlue;
        Image* image = MakeImage(2 * side, side, pixels);
        image->mColumns = 2;
        return image;
    }

    // Removed widgets are deleted by the application's deferred deletes, as in the program; the
    // renderer fixture's host is the current graphics host all the same, as it is made later.
    KivoAppBase mApplication;
    Image* mScreen = nullptr;
    std::vector<std::unique_ptr<DynamicWidget>> mRoots;
};

// A 20 x 10 parent turned a quarter about its centre (30, 25) covers (25..35, 15..35); the
// quarter turn takes +x to -y. Its 4 x 4 child at the parent's top-left corner stays upright
// unless the transform applies to the children; then it lands at the turned corner. Drawn
// through the context's transform, the renderer's half-pixel shift of the vertices turns with
// the quads, which puts everything one row lower than the widget's own turned draw.
TEST_F(DynamicWidgetDrawTest, TheTransformTurnsTheChildrenOnlyWhenItAppliesToThem) {
    for (bool useTransform : {false, true}) {
        Restart();
        DynamicWidget* parent = Root(20, 20, MakeImage(20, 10, kRed));
        Child(parent, 0, 0, MakeImage(4, 4, kBlue));
        parent->RotateBy(90.0f, 0.0f);
        parent->SetUseTransform(useTransform);
        Draw(parent);
        const int shift = useTransform ? 1 : 0;
        const auto red = Box(25, 15 + shift, 10, 20);
        const auto blue = useTransform ? Box(25, 31 + shift, 4, 4) : Box(20, 20, 4, 4);
        ExpectScreen([&](int x, int y) { return blue(x, y) ? kBlue : red(x, y) ? kRed : kGrey; });
    }
}

TEST_F(DynamicWidgetDrawTest, OpacityColoursTheFrameAndChildrenDrawWithoutTheirParentsImage) {
    DynamicWidget* half = Root(4, 4, MakeImage(8, 8, kRed));
    half->FadeTo(0.5f, 0.0f, false);
    // Invisible, and imageless: the children draw all the same.
    DynamicWidget* hidden = Root(30, 4, MakeImage(8, 8, kRed));
    hidden->FadeTo(0.0f, 0.0f, false);
    Child(hidden, 2, 2, MakeImage(2, 2, kBlue));
    DynamicWidget* bare = Root(40, 30, nullptr);
    Child(bare, 0, 0, MakeImage(3, 3, kBlue));
    // Alpha lowers the drawn alpha only: the frame lights the background.
    DynamicWidget* faint = Root(4, 30, MakeImage(8, 8, kRed));
    faint->AlphaTo(0.0f, 0.0f);
    for (DynamicWidget* widget : {half, hidden, bare, faint})
        Draw(widget);
    const std::uint32_t halfRed = Over(kRed, kGrey, 128);
    const std::uint32_t lit = 0xFFFF8080u; // red added to grey, nothing taken away
    ExpectScreen([&](int x, int y) {
        if (Box(4, 4, 8, 8)(x, y)) return halfRed;
        if (Box(32, 6, 2, 2)(x, y) || Box(40, 30, 3, 3)(x, y)) return kBlue;
        if (Box(4, 30, 8, 8)(x, y)) return lit;
        return kGrey;
    });
}

// 2.5 draws the frame three times: normally, then additively at full and at half strength.
TEST_F(DynamicWidgetDrawTest, OpacityAboveOneAddsTheFrameAgain) {
    const std::uint32_t dark = 0xFF202020u;
    DynamicWidget* widget = Root(10, 10, MakeImage(6, 6, dark));
    widget->FadeTo(2.5f, 0.0f, false);
    RecordingImage recorder(kWidth, kHeight);
    {
        Graphics g(&recorder);
        widget->Draw(&g);
    }
    const std::vector<SlotCall> calls = recorder.TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].color, Color::White);
    EXPECT_EQ(calls[1].color, Color(255, 255, 255, 0, true));
    EXPECT_EQ(calls[2].color, Color(128, 128, 128, 0, true));

    Draw(widget);
    const std::uint32_t channel = 0x20 + 0x20 + Mul255(0x20, 128);
    const std::uint32_t bright = 0xFF000000u | channel << 16 | channel << 8 | channel;
    ExpectScreen([&](int x, int y) { return Box(10, 10, 6, 6)(x, y) ? bright : kGrey; });

    // However large the opacity, the passes stop once nothing more could change.
    widget->FadeTo(1e9f, 0.0f, false);
    Graphics g(&recorder);
    widget->Draw(&g);
    EXPECT_EQ(recorder.TakeCalls().size(), 256u);
}

// The group is drawn into a scratch image and laid over the screen once: where the child
// covers its parent, only the child shows through, at the group's opacity.
TEST_F(DynamicWidgetDrawTest, GroupOpacityBlendsTheWidgetAndItsChildrenAsOne) {
    DynamicWidget* group = Root(10, 10, MakeImage(20, 20, kRed));
    Child(group, 5, 5, MakeImage(10, 10, kBlue));
    group->SetGroupOpacity(true);
    group->FadeTo(0.5f, 0.0f, false);
    Draw(group);
    EXPECT_EQ(PooledImageCount(), 1);
    const std::uint32_t red = Over(kRed, kGrey, 128);
    const std::uint32_t blue = Over(kBlue, kGrey, 128);
    ExpectScreen([&](int x, int y) {
        if (Box(15, 15, 10, 10)(x, y)) return blue;
        return Box(10, 10, 20, 20)(x, y) ? red : kGrey;
    });

    // Fully opaque, the group draws straight to the screen.
    DrainScratchPool();
    group->FadeTo(1.0f, 0.0f, false);
    Draw(group);
    EXPECT_EQ(PooledImageCount(), 0);
    ExpectScreen([&](int x, int y) {
        if (Box(15, 15, 10, 10)(x, y)) return kBlue;
        return Box(10, 10, 20, 20)(x, y) ? kRed : kGrey;
    });
}

// A turned group goes through the transform once, on its way into the scratch image (one row
// lower, as everything drawn through the context's transform).
TEST_F(DynamicWidgetDrawTest, ATurnedGroupIsTurnedOnce) {
    DynamicWidget* group = Root(20, 20, MakeImage(20, 10, kRed));
    group->RotateBy(90.0f, 0.0f);
    group->SetUseTransform(true);
    group->SetGroupOpacity(true);
    group->FadeTo(0.5f, 0.0f, false);
    Draw(group);
    const std::uint32_t red = Over(kRed, kGrey, 128);
    ExpectScreen([&](int x, int y) { return Box(25, 16, 10, 20)(x, y) ? red : kGrey; });
}

TEST_F(DynamicWidgetDrawTest, CrossFadesShowThePreviousFrameFirstAndTheNewOneLast) {
    struct Case {
        float crossFade;
        std::uint32_t colour;
    };
    const std::uint32_t quarterRedOverBlue = 0xFF4000BFu; // 0.25 x red + 0.75 x blue, added
    const Case cases[] = {{1.0f, kRed}, {0.25f, quarterRedOverBlue}, {0.0f, kBlue}};
    for (const Case& c : cases) {
        Restart();
        DynamicWidget* widget = Root(8, 8, TwoCels(8));
        widget->CrossFadeToFrame(1, 4.0f);
        widget->mCrossFade = c.crossFade;
        Draw(widget);
        ExpectScreen([&](int x, int y) { return Box(8, 8, 8, 8)(x, y) ? c.colour : kGrey; });
    }
}

TEST_F(DynamicWidgetDrawTest, ClipRectanglesBoundTheOwnImageAlwaysAndTheChildrenWithUseClip) {
    for (bool useClip : {false, true}) {
        Restart();
        DynamicWidget* parent = Root(10, 10, MakeImage(20, 20, kRed));
        Child(parent, 14, 0, MakeImage(10, 4, kBlue));
        parent->SetClip(DynamicWidget::kKeepInt, DynamicWidget::kKeepInt, 26, 1000, false); // absolute
        parent->SetClip(DynamicWidget::kKeepInt, 12, DynamicWidget::kKeepInt, DynamicWidget::kKeepInt, true);
        parent->SetUseClip(useClip);
        Draw(parent);
        // The own image: x < 26 and y >= 12. The child: (24..34, 10..14), or its share of the clip.
        const auto red = Box(10, 12, 16, 18);
        const auto blue = useClip ? Box(24, 12, 2, 2) : Box(24, 10, 10, 4);
        ExpectScreen([&](int x, int y) { return blue(x, y) ? kBlue : red(x, y) ? kRed : kGrey; });
    }
}

TEST_F(DynamicWidgetDrawTest, MaskedFramesDrawThroughTheMaskCel) {
    DynamicWidget* widget = Root(4, 4, MakeImage(8, 8, kRed));
    widget->mMaskImage = TwoCels(8); // red cel 0, blue cel 1
    RecordingImage recorder(kWidth, kHeight);
    Graphics g(&recorder);
    widget->SetMaskFrame(1);
    widget->Draw(&g);
    widget->mUseMaskRect = true;
    widget->mMaskRect = FRect(1, 2, 3, 4);
    widget->Draw(&g);
    const std::vector<SlotCall> calls = recorder.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second, widget->mMaskImage);
    ExpectRect(calls[0].secondSource, 8, 0, 8, 8);
    ExpectRect(calls[1].secondSource, 1, 2, 3, 4);
}

// The transform acts about the centre: pivot, flip, skew and rotation, there and back.
TEST_F(DynamicWidgetDrawTest, PointsGoToTheParentAndBackThroughTheTransform) {
    DynamicWidget* widget = Root(100, 50, nullptr);
    widget->Resize(100, 50, 40, 20);
    widget->SetUseTransform(true);
    // A quarter turn about the top-left corner: the top-right corner swings up above it.
    widget->SetPivot(0.0f, 0.0f, DynamicWidget::kKeep);
    widget->RotateBy(90.0f, 0.0f);
    WidgetPoint p = widget->LocalToGlobal(40.0f, 0.0f);
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.y, 10.0f, 1e-4f);
    // Mirrored left to right about the centre, unturned.
    widget->SetPivot(20.0f, 10.0f, DynamicWidget::kKeep);
    widget->RotateBy(-90.0f, 0.0f);
    widget->Flip(false);
    p = widget->LocalToGlobal(0.0f, 0.0f);
    EXPECT_NEAR(p.x, 140.0f, 1e-4f);
    EXPECT_NEAR(p.y, 50.0f, 1e-4f);
    // Sheared about the skew origin: x moves by skew x (y - origin y), from the centre.
    widget->Flip(false);
    widget->SkewTo(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    p = widget->LocalToGlobal(20.0f, 20.0f);
    EXPECT_NEAR(p.x, 125.0f, 1e-4f);
    EXPECT_NEAR(p.y, 70.0f, 1e-4f);

    widget->SetPivot(5.0f, 15.0f, DynamicWidget::kKeep);
    widget->Flip(true);
    widget->RotateBy(30.0f, 0.0f);
    widget->SetScale(1.5f, 0.75f);
    for (const WidgetPoint& local : {WidgetPoint{0, 0}, WidgetPoint{40, 20}, WidgetPoint{-7.5f, 33}}) {
        const WidgetPoint global = widget->LocalToGlobal(local.x, local.y);
        const WidgetPoint back = widget->GlobalToLocal(global.x, global.y);
        EXPECT_NEAR(back.x, local.x, 1e-3f);
        EXPECT_NEAR(back.y, local.y, 1e-3f);
    }
    // Without the switch, the plain offset by the position and the shake.
    widget->SetUseTransform(false);
    widget->AddShake(-1, 3.0f, 0.0f, 10.0f, 2, 5.0f * 3.14159265f, false);
    p = widget->LocalToGlobal(1.0f, 2.0f);
    EXPECT_NEAR(p.x, 104.0f, 1e-4f);
    EXPECT_NEAR(p.y, 52.0f, 1e-4f);
    p = widget->GlobalToLocal(104.0f, 52.0f);
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
}

TEST_F(DynamicWidgetDrawTest, ContainsTakesTheScaledRectangleOrAnySquareTheRotationCouldCover) {
    DynamicWidget* widget = Root(100, 100, nullptr);
    widget->Resize(100, 100, 100, 50); // centre (150, 125)
    struct Case {
        int x; // own coordinates
        int y;
        bool plain;
        bool halfScale; // 50 x 25 about the centre: (125..175, 112..137)
        bool turned;    // 150 x 150 about the centre: (75..225, 50..200)
    };
    const Case cases[] = {
        {0, 0, true, false, true},      {99, 49, true, false, true},   {100, 10, false, false, true},
        {25, 12, true, true, true},     {74, 36, true, true, true},    {75, 37, true, false, true},
        {-25, -50, false, false, true}, {124, 99, false, false, true}, {125, 10, false, false, false},
        {10, 100, false, false, false},
    };
    for (const Case& c : cases) {
        widget->SetScale(1.0f, 1.0f);
        widget->mAngle = 0.0f;
        EXPECT_EQ(widget->Contains(c.x, c.y), c.plain) << c.x << "," << c.y;
        widget->SetScale(0.5f, 0.5f);
        EXPECT_EQ(widget->Contains(c.x, c.y), c.halfScale) << c.x << "," << c.y;
        widget->SetScale(1.0f, 1.0f);
        widget->mAngle = 30.0f;
        EXPECT_EQ(widget->Contains(c.x, c.y), c.turned) << c.x << "," << c.y;
    }
}

// A 20 x 10 image, opaque on its left half, turned a quarter about its centre: its left half
// now lies below the centre.
TEST_F(DynamicWidgetDrawTest, PixelHitTestsLookThroughTheTransformAtTheAlpha) {
    std::vector<std::uint32_t> pixels(200);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[static_cast<size_t>(y * 20 + x)] =
                x < 10 ? 0xFF000000u | static_cast<std::uint32_t>(x) : 0u;
    // The threshold compares the alpha: column 3 is given alpha 100.
    for (int y = 0; y < 10; ++y)
        pixels[static_cast<size_t>(y * 20 + 3)] = 0x64000000u;
    gIntConstants["opacity_threshold"] = 100;
    DynamicWidget::ForgetOpacityThreshold();
    DynamicWidget* widget = Root(0, 0, MakeImage(20, 10, pixels, false));
    EXPECT_TRUE(widget->IsPointVisible(2.5f, 5.0f));
    EXPECT_FALSE(widget->IsPointVisible(3.5f, 5.0f)); // alpha equal to the threshold
    EXPECT_TRUE(widget->IsPointVisible(4.5f, 5.0f));
    EXPECT_FALSE(widget->IsPointVisible(15.0f, 5.0f));
    EXPECT_FALSE(widget->IsPointVisible(20.0f, 5.0f)); // beyond the cel
    widget->mPixelHitTest = false;
    EXPECT_TRUE(widget->IsPointVisible(15.0f, 5.0f));
    widget->mPixelHitTest = true;

    widget->RotateBy(90.0f, 0.0f);
    // Own point (10, 13): 8 below the centre, which the turn brings from 8 left of it.
    EXPECT_TRUE(widget->IsPointVisible(10.0f, 13.0f));
    EXPECT_FALSE(widget->IsPointVisible(10.0f, 1.0f));
    EXPECT_FALSE(widget->IsPointVisible(2.0f, 5.0f)); // outside the turned image

    // The clip rectangles bound the hit test as they bound the drawing.
    widget->SetClip(DynamicWidget::kKeepInt, 11, DynamicWidget::kKeepInt, DynamicWidget::kKeepInt, false);
    EXPECT_FALSE(widget->IsPointVisible(10.0f, 10.5f));
    EXPECT_TRUE(widget->IsPointVisible(10.0f, 13.0f));

    // A frame beyond the cel grid has no pixels to hit, and none are read.
    widget->SetFrame(7);
    EXPECT_FALSE(widget->IsPointVisible(10.0f, 13.0f));
    gIntConstants.erase("opacity_threshold");
}

// The manager finds a turned widget where it is drawn.
TEST_F(DynamicWidgetDrawTest, TheManagerHitsATurnedWidgetWhereItShows) {
    WidgetManager* manager = mApplication.mWidgetManager;
    auto* widget = new DynamicWidget(20, 20, MakeImage(20, 10, kRed), 1.0f);
    widget->mMouseVisible = true;
    manager->AddWidget(widget);
    EXPECT_EQ(manager->FindWidgetAt(38.0f, 22.0f, nullptr, nullptr), widget);
    widget->RotateBy(90.0f, 0.0f);
    EXPECT_EQ(manager->FindWidgetAt(38.0f, 22.0f, nullptr, nullptr), nullptr);
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_EQ(manager->FindWidgetAt(30.0f, 33.0f, &x, &y), widget);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, 13.0f);
    // The threshold was looked for and not entered: the loading thread fills that table.
    EXPECT_EQ(gIntConstants.count("opacity_threshold"), 0u);
    manager->RemoveWidget(widget);
}

} // namespace

// A child that turns itself inside a parent whose transform turns its children is turned by
// the sum of both: a quarter turn of each shows the child upside down, and a quarter turn
// back shows it upright, both at the parent's centre (one row lower, as everything drawn
// through the context's transform).
TEST_F(DynamicWidgetDrawTest, ATurnedChildOfATurnedParentIsTurnedByBoth) {
    constexpr std::uint32_t kGreen = 0xFF00FF00u;
    std::vector<std::uint32_t> halves(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            halves[static_cast<size_t>(y * 8 + x)] = x < 4 ? kBlue : kGreen;
    for (const float childAngle : {90.0f, -90.0f}) {
        SCOPED_TRACE(childAngle);
        Restart();
        DynamicWidget* parent = Root(20, 20, MakeImage(20, 10, kRed));
        DynamicWidget* child = Child(parent, 6, 3, MakeImage(8, 4, halves));
        parent->RotateBy(90.0f, 0.0f);
        parent->SetUseTransform(true);
        child->RotateBy(childAngle, 0.0f);
        Draw(parent);
        const bool upsideDown = childAngle > 0.0f;
        ExpectScreen([&](int x, int y) {
            if (Box(26, 24, 4, 4)(x, y)) return upsideDown ? kGreen : kBlue;
            if (Box(30, 24, 4, 4)(x, y)) return upsideDown ? kBlue : kGreen;
            return Box(25, 16, 10, 20)(x, y) ? kRed : kGrey;
        });
    }
}

// A widget's shader program draws with its bound values as they are at each draw: the clock
// the widget keeps, and a float of its owner's.
TEST_F(DynamicWidgetDrawTest, AShaderProgramDrawsWithTheClockAndTheBoundValuesOfEachDraw) {
    const std::string source =
        "float Clock; float Level;\n"
        "float4 PS(float4 c : COLOR0) : COLOR { return float4(Level, Clock * 0.01, 0, 1); }\n";
    float level = 0.0f;
    DynamicWidget* widget = Root(10, 10, MakeImage(8, 8, kBlue));
    widget->SetShaderProgram(new ShaderProgram(source, source));
    widget->mShaderConstants["Level"] = &level;
    const auto picture = [](std::uint32_t inside) {
        return [inside](int x, int y) { return Box(10, 10, 8, 8)(x, y) ? inside : kGrey; };
    };
    Draw(widget);
    ExpectScreen(picture(0xFF000000u));

    widget->UpdateSmoothSelf(100.0f);
    level = 1.0f;
    Draw(widget);
    ExpectScreen(picture(0xFFFFFF00u));
}
