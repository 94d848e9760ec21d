// The screens over the scene: a close that applies its effects only once its overlay has
// ended, the HUD counted up and down once, full screens hiding the popup and the minigame, the
// popup's blur reference given back once in either order and never to another popup's blur,
// minigame screens placed, replaced and brought back (only after a completed close), and a
// minigame screen without a record or a minigame going at once with everything balanced.
#include "engine/PassiveWidget.h"
#include "game/effects/BlurredBackground.h"
#include "game/scenes/FullScreen.h"
#include "game/scenes/MinigameScreen.h"
#include "game/scenes/PopupScreen.h"
#include "game/scenes/ScreenService.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <algorithm>

namespace {

using scenetest::SceneFixture;

const char* const kRoom = "<scene name='room'><scene-state name='a' background='bg'/>"
                          "<object name='lamp'><object-state name='off' image='red' x='10' y='10'/>"
                          "<object-state name='on' image='blue' x='10' y='10'/></object></scene>";

// Two minigames on pictures of 100 x 100 ("red") and 316 x 100 ("wide"), one placed at y 300,
// one whose picture is missing and one of a type no class builds.
const char* const kMinigames = "<scene name='lock' minigame='inv-puzzle' background='red'/>"
                               "<scene name='dial' minigame='inv-puzzle' background='wide' y='300'>"
                               "<effect name='lamp' state='on'/></scene>"
                               "<scene name='bare' minigame='inv-puzzle' background='nothing'/>"
                               "<scene name='odd' minigame='Inv-Puzzle' background='red'/>";

// Waits persist, so a test decides when an overlay ends.
const char* const kScripts = "<animation name='screen_complete'><persist/></animation>"
                             "<animation name='popup_fade'><pause time='3'/></animation>";

// The host's restore, as SceneMenu does it (without its overlay): a minigame screen built by the
// service and added to the host.
class RestoringHost : public scenetest::FakeHost {
public:
    void RestoreMinigamePopup(const std::string& minigame) override {
        mRestored.push_back(minigame);
        if (mParent != nullptr) mParent->AddWidget(ScreenService::Instance().CreateMinigameScreen(minigame));
    }
    std::vector<std::string> mRestored;
    WidgetContainer* mParent = nullptr;
};

// The types no class is entered for build nothing; the fake builds the rest.
class TypedMinigames : public scenetest::FakeMinigames {
public:
    Minigame* CreateMinigame(const MinigameSceneRecord& definition) override {
        if (definition.mMinigame != "inv-puzzle") return nullptr;
        return FakeMinigames::CreateMinigame(definition);
    }
};

class Screens : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SetInGameHost(&mRestoring);
        SetMinigameFactory(&mTyped);
        ScreenService::Install();
        Content(kRoom, kScripts, "", kMinigames);
        mRoom = Enter("room");
        mRestoring.mParent = mHostWidget;
        mHud.mCalls.clear();
    }
    void TearDown() override {
        mRunner->Start(nullptr);
        ScreenService::Uninstall();
        SceneFixture::TearDown();
    }
    // As the host opens a popup: the blur first, then the screen the service makes.
    MinigameScreen* OpenPopup(const std::string& name) {
        ScreenService::Instance().OpenBlurredBackground();
        auto* screen = static_cast<MinigameScreen*>(ScreenService::Instance().CreateMinigameScreen(name));
        mHostWidget->AddWidget(screen);
        return screen;
    }
    static int References() {
        BlurredBackground* blur = BlurredBackground::GetOpen();
        return blur != nullptr ? blur->GetReferences() : 0;
    }
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(mHud.mCalls.begin(), mHud.mCalls.end(), call));
    }
    bool InHost(const Widget* widget) const {
        return std::find(mHostWidget->mChildren.begin(), mHostWidget->mChildren.end(), widget) !=
               mHostWidget->mChildren.end();
    }
    OverlayAnimation* CloseOverlay() const {
        const std::vector<AnimationWidget*> overlays = HostChildren("screen_complete");
        return overlays.empty() ? nullptr : static_cast<OverlayAnimation*>(overlays.front());
    }

    RestoringHost mRestoring;
    TypedMinigames mTyped;
    Scene* mRoom = nullptr;
};

TEST_F(Screens, AFullScreenClosedToEffectsAppliesThemOnlyWhenItsOverlayEndsAndThenGoes) {
    auto* screen = new FullScreen();
    mHostWidget->AddWidget(screen);
    EXPECT_EQ(screen->mZOrder, 2);
    EXPECT_FALSE(mRoom->mVisible);
    EXPECT_EQ(mHud.mCalls, std::vector<std::string>{"push screen"});

    const std::vector<EntityEffect> effects{{"lamp", "on"}};
    screen->CloseTo(&effects);
    OverlayAnimation* overlay = CloseOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(screen->GetCloseOverlay(), overlay);
    EXPECT_EQ(overlay->mObjects.count("screenshot"), 1u);
    // Closing: hidden, the HUD given back at once, the scene shown, the effects still waiting.
    EXPECT_FALSE(screen->mVisible);
    EXPECT_TRUE(screen->IsClosed());
    EXPECT_TRUE(InHost(screen));
    EXPECT_TRUE(mRoom->mVisible);
    EXPECT_EQ(mHud.mCalls,
              (std::vector<std::string>{"push screen", "default layout", "pop screen", "remove 1"}));
    Update(20);
    EXPECT_NE(Entry("lamp").mState, "on");
    EXPECT_TRUE(InHost(screen));

    overlay->Remove(); // its script ends
    EXPECT_EQ(Entry("lamp").mState, "on");
    EXPECT_FALSE(InHost(screen));
    // Once: the removal neither counts down again nor applies twice.
    EXPECT_EQ(Count("pop screen"), 1);
    EXPECT_EQ(Count("remove 2"), 1);
}

TEST_F(Screens, BackClosesAFullScreenWithoutEffectsAndASecondCloseDoesNothing) {
    auto* screen = new FullScreen();
    mHostWidget->AddWidget(screen);
    screen->Close();
    screen->Close();
    EXPECT_EQ(HostChildren("screen_complete").size(), 1u);
    CloseOverlay()->Remove();
    EXPECT_FALSE(InHost(screen));
    EXPECT_EQ(Count("push screen"), 1);
    EXPECT_EQ(Count("pop screen"), 1);
}

TEST_F(Screens, AFullScreenHidesThePopupAndTheCurrentMinigameAndShowsThemWhenItGoes) {
    MinigameScreen* popup = OpenPopup("lock");
    Minigame* minigame = popup->GetMinigame();
    ASSERT_NE(minigame, nullptr);
    auto* map = new FullScreen();
    ScreenService::Instance().SetMap(map);
    mHostWidget->AddWidget(map);
    EXPECT_TRUE(ScreenService::Instance().IsMapOpen());

    auto* full = new FullScreen();
    mHostWidget->AddWidget(full);
    // The map goes at once, without its close.
    EXPECT_FALSE(InHost(map));
    EXPECT_TRUE(HostChildren("screen_complete").empty());
    EXPECT_FALSE(ScreenService::Instance().IsMapOpen());
    EXPECT_EQ(ScreenService::Instance().GetFullScreen(), full);
    EXPECT_FALSE(popup->mVisible);
    EXPECT_FALSE(minigame->mVisible);

    full->Remove();
    EXPECT_TRUE(popup->mVisible);
    EXPECT_TRUE(minigame->mVisible);
    EXPECT_EQ(ScreenService::Instance().GetFullScreen(), nullptr);
}

TEST_F(Screens, APopupGivesItsBlurBackOnceWhicheverOfCloseAndRemovalComesFirst) {
    // A click on the popup itself: removed at once, under a fade at its own layer.
    MinigameScreen* clicked = OpenPopup("lock");
    EXPECT_EQ(References(), 1);
    EXPECT_TRUE(clicked->IsBlurHeld());
    EXPECT_EQ(ScreenService::Instance().GetPopupScreen(), clicked);
    Click(5, 5);
    EXPECT_FALSE(InHost(clicked));
    EXPECT_EQ(References(), 0);
    const std::vector<AnimationWidget*> fades = HostChildren("popup_fade");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades.front()->mZOrder, clicked->mZOrder);
    EXPECT_EQ(fades.front()->mPriority, 0);
    EXPECT_EQ(fades.front()->mObjects.count("old"), 1u);
    EXPECT_EQ(ScreenService::Instance().GetPopupScreen(), nullptr);
    Update(5);

    // Closed to its effects: released at the close, not again at the removal.
    MinigameScreen* completed = OpenPopup("lock");
    EXPECT_EQ(References(), 1);
    OpenBlurredBackground(); // another holder of the same background
    EXPECT_EQ(References(), 2);
    completed->CloseTo(nullptr);
    EXPECT_EQ(References(), 1);
    CloseOverlay()->Remove();
    EXPECT_FALSE(InHost(completed));
    EXPECT_EQ(References(), 1);
    CloseBlurredBackground();
    EXPECT_EQ(Count("push screen"), 2);
    EXPECT_EQ(Count("pop screen"), 2);
}

TEST_F(Screens, AMinigameScreenIsCentredOnItsPictureAndANonZeroPlaceOfTheRecordWins) {
    struct Case {
        const char* name;
        float x, y;
        int width, height;
    };
    for (const Case& c :
         {Case{"lock", 590, 310, 100, 100}, Case{"dial", 482, 300, 316, 100}, Case{"bare", 640, 360, 0, 0}}) {
        MinigameScreen* screen = OpenPopup(c.name);
        PassiveWidget* container = screen->GetContainer();
        EXPECT_EQ(container->mX, c.x) << c.name;
        EXPECT_EQ(container->mY, c.y) << c.name;
        EXPECT_EQ(container->mWidth, c.width) << c.name;
        EXPECT_EQ(container->mHeight, c.height) << c.name;
        ASSERT_NE(screen->GetMinigame(), nullptr) << c.name;
        EXPECT_EQ(screen->GetMinigame()->mParent, container) << c.name;
        screen->Close();
    }
}

TEST_F(Screens, AMinigameScreenWithoutARecordOrAMinigameGoesAtOnceWithEverythingBalanced) {
    for (const char* name : {"missing", "odd"}) {
        const int holds = mRoom->GetInteractiveCount();
        MinigameScreen* screen = OpenPopup(name);
        EXPECT_FALSE(InHost(screen)) << name;
        EXPECT_EQ(References(), 0) << name;
        EXPECT_EQ(mRoom->GetInteractiveCount(), holds) << name;
        EXPECT_EQ(ScreenService::Instance().GetOpenScreen(), nullptr) << name;
        Update(1);
    }
    EXPECT_EQ(Count("push screen"), 2);
    EXPECT_EQ(Count("pop screen"), 2);
}

TEST_F(Screens, AReplacedMinigameComesBackAfterACompletedCloseWithABlurOfItsOwn) {
    MinigameScreen* first = OpenPopup("lock");
    MinigameScreen* second = OpenPopup("dial");
    EXPECT_FALSE(InHost(first));
    EXPECT_EQ(second->GetRememberedName(), "lock");
    EXPECT_EQ(References(), 1); // the first's given back, the second's held
    EXPECT_EQ(ScreenService::Instance().GetOpenScreen(), second);

    // Solved: closed to its effects; once its overlay ends the first comes back.
    ScreenService::Instance().CloseTo(&second->GetDefinition()->mEffects);
    EXPECT_EQ(References(), 0);
    CloseOverlay()->Remove();
    EXPECT_EQ(Entry("lamp").mState, "on");
    EXPECT_EQ(mRestoring.mRestored, std::vector<std::string>{"lock"});
    auto* restored = static_cast<MinigameScreen*>(ScreenService::Instance().GetOpenScreen());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetDefinition()->mName, "lock");
    // Nobody opened a blur for it: it holds one of its own, and gives back only that.
    EXPECT_EQ(References(), 1);
    OpenBlurredBackground();
    restored->Close();
    EXPECT_EQ(References(), 1);
    CloseBlurredBackground();
}

TEST_F(Screens, AReplacedMinigameStaysGoneWhenItsSuccessorIsClosedByAClick) {
    OpenPopup("lock");
    MinigameScreen* second = OpenPopup("dial");
    second->Close();
    Update(5);
    EXPECT_TRUE(mRestoring.mRestored.empty());
    EXPECT_EQ(ScreenService::Instance().GetOpenScreen(), nullptr);
    EXPECT_EQ(References(), 0);
}

TEST_F(Screens, AHostBlurThatNoPopupTookIsGivenBack) {
    // A load dropped before it built anything, and a hidden-object screen built instead.
    ScreenService::Instance().OpenBlurredBackground();
    EXPECT_EQ(References(), 1);
    ScreenService::Instance().CloseBlurredBackground();
    EXPECT_EQ(References(), 0);
    ScreenService::Instance().CloseBlurredBackground();
    Update(1);

    ScreenService::Instance().OpenBlurredBackground();
    delete ScreenService::Instance().CreateHiddenObjectScreen("none", 0, 0);
    EXPECT_EQ(References(), 0);
    EXPECT_FALSE(ScreenService::Instance().IsBlurPending());
}

} // namespace
