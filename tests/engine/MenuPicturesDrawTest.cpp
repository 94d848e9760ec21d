// The pictures menus make of the screen, pixel by pixel, on the software device: a menu's
// background drawn from the widget tree or copied from the draw buffer, a transition's fade
// over such a picture, and a dialog's cross-fade with its owner.

#include "engine/AnimationStats.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/Menu.h"
#include "engine/PopupMenu.h"
#include "engine/Script.h"
#include "engine/Transition.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "tests/engine/EngineAppTestSupport.h"
#include "tests/graphics/RendererFixture.h"
#include "tests/support/TestEnv.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;

// Every channel times f (0..255).
std::uint32_t Scaled(std::uint32_t p, std::uint32_t f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= Mul255((p >> shift) & 0xFF, f) << shift;
    return out;
}

// Channel by channel, as additive drawing sums, at most 255.
std::uint32_t Sum(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= std::min(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
    return out;
}

bool InBox(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A menu on a picture of its own, as the game's screens are.
class PictureMenu : public Menu {
public:
    explicit PictureMenu(Image* picture) : Menu(picture, false, false) {}
};

// A dialog whose panel is a picture given by the test.
class PanelDialog : public DialogMenu {
public:
    PanelDialog(Widget* owner, Image* panel) : DialogMenu(owner) {
        AddWidget(new DynamicWidget(0, 0, panel, 1.0f));
    }
};

// The renderer on a 64 x 48 screen, with an engine application of the same size whose widget
// tree the menus join, and a script library of the test's own.
class MenuPicturesDrawTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        ASSERT_TRUE(StartRenderer());
        mGameApp = std::make_unique<TestGameApp>();
        mGameApp->mWidth = kWidth;
        mGameApp->mHeight = kHeight;
        mGameApp->mRenderer = mRenderer; // lent: the fixture deletes it
        gGraphicsHost = mApp;
        const std::string folder = MakeTestFolder("menu-pictures");
        ASSERT_TRUE(WriteTestFile(folder + "/properties/animations.xml", R"(<animations>
            <animation name="fade"><change id="screenshot" property="opacity" end="0" time="4"/><wait/></animation>
            </animations>)"));
        InFolder in(folder);
        ResetScripts();
        AnimationStats library(false);
        gRealConstants["dialog_fade_speed"] = 0.25f; // four updates a fade
    }
    void TearDown() override {
        if (mGameApp) mGameApp->mRenderer = nullptr;
        mGameApp.reset();
        ResetScripts();
        gRealConstants.clear();
        RendererFixture::TearDown();
    }
    TestGameApp& App() { return *mGameApp; }

    // The whole tree drawn as the screen shows it.
    std::vector<std::uint32_t> DrawTree() {
        Image image(false);
        image.Create(kWidth, kHeight);
        image.Clear();
        {
            Graphics g(&image);
            App().mWidgetManager->DrawWidgetsTo(&g);
        }
        return Pixels(&image);
    }

    // The old screen: a blue backdrop with a red box at (10, 8), 12 x 6.
    void ShowOldScreen() {
        App().mWidgetManager->AddWidget(new DynamicWidget(0, 0, MakeImage(kWidth, kHeight, kBlue), 1.0f));
        App().mWidgetManager->AddWidget(new DynamicWidget(10, 8, MakeImage(12, 6, kRed), 1.0f));
    }
    static std::uint32_t OldScreen(int x, int y) { return InBox(x, y, 10, 8, 12, 6) ? kRed : kBlue; }

    std::unique_ptr<TestGameApp> mGameApp;
};

} // namespace

TEST_F(MenuPicturesDrawTest, ABackgroundIsTheTreeDrawnAfreshOrACopyOfTheDrawBuffer) {
    // Only a box, half faded, on nothing: what no widget covers stays transparent.
    auto* box = new DynamicWidget(10, 8, MakeImage(12, 6, kRed), 1.0f);
    box->FadeTo(0.5f, 0.0f, false);
    App().mWidgetManager->AddWidget(box);
    Menu menu(nullptr, false, false);
    ASSERT_EQ(menu.mWidth, kWidth);
    menu.CaptureBackground(true);
    ASSERT_NE(menu.mBackground, nullptr);
    ExpectPixels(Pixels(menu.mBackground),
                 [](int x, int y) { return InBox(x, y, 10, 8, 12, 6) ? Over(kRed, 0u, 128) : 0u; });

    // Unrendered, the draw buffer as it is, whatever the tree holds.
    {
        Graphics g(mRenderer->GetScreenImage());
        g.SetColor(Color(kYellow));
        g.FillRect(0, 0, kWidth, kHeight);
        g.SetColor(Color(kGreen));
        g.FillRect(30, 20, 5, 7);
    }
    menu.CaptureBackground(false);
    ASSERT_NE(menu.mBackground, nullptr);
    ExpectPixels(Pixels(menu.mBackground),
                 [](int x, int y) { return InBox(x, y, 30, 20, 5, 7) ? kGreen : kYellow; });
}

TEST_F(MenuPicturesDrawTest, ATransitionFadesThePictureOfTheOldScreenOffTheNewOne) {
    ShowOldScreen();
    auto* next = new PictureMenu(MakeImage(kWidth, kHeight, kGreen));
    // The picture is taken before the new screen joins the tree.
    auto* transition = new Transition("fade", next, true);
    App().ShowMenu(transition);
    ExpectPixels(DrawTree(), OldScreen);

    App().Steps(2);
    auto* screenshot = dynamic_cast<DynamicWidget*>(transition->mObjects["screenshot"]);
    ASSERT_NE(screenshot, nullptr);
    ASSERT_EQ(screenshot->mOpacity, 0.5f);
    ExpectPixels(DrawTree(), [](int x, int y) { return Over(OldScreen(x, y), kGreen, 128); });

    const int transitionId = transition->mId;
    App().Steps(4);
    EXPECT_EQ(App().GetDialog(transitionId), nullptr);
    ExpectPixels(DrawTree(), [](int, int) { return kGreen; });
}

// The two pictures are summed, each at its share, and the sum lies over what is beneath as one
// picture: neither shows through the other, and the backdrop shows only where the sum is not
// opaque.
TEST_F(MenuPicturesDrawTest, ADialogCrossFadesFromItsOwnersPictureToItsOwn) {
    App().mWidgetManager->AddWidget(new DynamicWidget(0, 0, MakeImage(kWidth, kHeight, kGreen), 1.0f));
    auto* owner = new PictureMenu(MakeImage(kWidth, kHeight, kBlue));
    App().ShowMenu(owner);
    // The panel covers the dialog's left half; its right half is transparent.
    auto* dialog = new PanelDialog(owner, MakeImage(kWidth / 2, kHeight, kRed));
    const int dialogId = dialog->mId;
    // Without a "Dialog" picture the dialog covers the screen with nothing of its own: its
    // panel is all of it that shows.
    ASSERT_EQ(GetImageByName("Dialog"), nullptr);
    EXPECT_EQ(dialog->mImage, nullptr);
    EXPECT_EQ(dialog->mX, 0.0f);
    EXPECT_EQ(dialog->mY, 0.0f);
    EXPECT_EQ(dialog->mWidth, kWidth);
    EXPECT_EQ(dialog->mHeight, kHeight);
    App().ShowMenu(dialog);
    ASSERT_EQ(dialog->mState, DialogMenu::kOpening);
    const auto panel = [](int x, int) { return x < kWidth / 2; };
    const auto halfWay = [&](int x, int y) {
        const std::uint32_t sum = Sum(Scaled(kBlue, 128), panel(x, y) ? Scaled(kRed, 128) : 0u);
        return Over(sum, kGreen, 255);
    };
    // At first the owner's picture alone: the dialog's is still transparent.
    ExpectPixels(DrawTree(), [](int, int) { return kBlue; });

    App().Steps(2);
    ExpectPixels(DrawTree(), halfWay);

    App().Steps(3); // open: the dialog itself, and no owner beneath it
    ASSERT_EQ(dialog->mState, DialogMenu::kOpen);
    ExpectPixels(DrawTree(), [&](int x, int y) { return panel(x, y) ? kRed : kGreen; });

    dialog->FadeOutAndClose();
    App().Steps(2);
    ExpectPixels(DrawTree(), halfWay);
    App().Steps(3); // closed: the owner draws itself again
    EXPECT_EQ(App().GetDialog(dialogId), nullptr);
    ExpectPixels(DrawTree(), [](int, int) { return kBlue; });
}
