// The hidden-object screen: the picker on the first visit only, the find list into the HUD
// panel once the activation item came, completion once (the sound, the effects when the close
// has played, the value-3 award after the screen has gone), a reopened completed screen that
// gives nothing again, Back without effects, and a name without a definition.
#include "game/scenes/HiddenObjectScreen.h"

#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/ScreenService.h"
#include "tests/game/scenes/HiddenObjectTestSupport.h"

#include <algorithm>

namespace {

using hogtest::HogFixture;
using Names = std::vector<std::string>;

// The three values of each object belong to search, other and plain in that order: medal is an
// award (3) in search only, and kite is scenery (0) in plain. Only search has an activation item,
// and plain is the one that is not list-based.
const char* const kPicture = R"(
<scene-instance name='search' list-based='true' activation-item='magnifier' activation-text='need_light'>
  <effect name='hatch' state='searched'/>
</scene-instance>
<scene-instance name='other' list-based='true'><effect name='hatch' state='other'/></scene-instance>
<scene-instance name='plain'/>
<object name='teapot' image='blue' x='100' y='100'><object-instance value='2'/><object-instance value='1'/><object-instance value='2'/></object>
<object name='medal' image='red' x='400' y='100'><object-instance value='3'/><object-instance value='2'/><object-instance value='2'/></object>
<object name='kite' image='red' x='700' y='100'><object-instance value='1'/><object-instance value='1'/><object-instance value='0'/></object>
)";

// The close waits until the test ends it.
const char* const kScripts = "<animation name='screen_complete'><persist/></animation>";

// Draws 0 like the fixture's own generator but counts the draws, which tells whether the picker
// ran: a reopened screen must leave the count as it was.
class CountingGenerator : public ShuffleGenerator {
public:
    int Draw() override {
        ++mDraws;
        return 0;
    }
    int mDraws = 0;
};

// Runs the real screen, made by the screen service, in place of the fixture's FakeScreen and Open.
// The host, the inventory's parent and the HUD panel are therefore set up here, before a screen
// opens.
class HiddenObjectScreens : public HogFixture {
protected:
    void SetUp() override {
        HogFixture::SetUp();
        // Has to follow the base SetUp, which installs its own generator.
        SetShuffleGenerator(&mCounting);
        AddSound("HO_screen_complete");
        HogContent(kPicture, kScripts);
        mHostWidget = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        mHostWidget->Resize(0, 0, 1280, 720);
        mInventory.mParent = mHostWidget;
        mPanel = new PassiveWidget(0, 600, nullptr, false);
        mHostWidget->AddWidget(mPanel);
        mHogHud.mPanel = mPanel;
    }
    void TearDown() override {
        // The host goes first, with the screens in it, while the fakes they call are still
        // installed; the base then takes those out.
        mRunner->Start(nullptr);
        HogFixture::TearDown();
    }
    HiddenObjectScreen* OpenScreen(const std::string& name) {
        // Cleared for each opening, so that a test can compare the HUD calls from the first one
        // on.
        mHogHud.mCalls.clear();
        auto* screen = static_cast<HiddenObjectScreen*>(
            ScreenService::Instance().CreateHiddenObjectScreen(name, 300, 200));
        mHostWidget->AddWidget(screen);
        return screen;
    }
    // Compares pointers without following them, so it can be asked about a screen that has already
    // been removed.
    bool InHost(const Widget* widget) const {
        return std::find(mHostWidget->mChildren.begin(), mHostWidget->mChildren.end(), widget) !=
               mHostWidget->mChildren.end();
    }
    // The close overlay is found by its script name in the host. Its script persists, so a test
    // ends the close by removing the overlay.
    AnimationWidget* CloseOverlay() const {
        const std::vector<AnimationWidget*> overlays = HostChildren("screen_complete");
        return overlays.empty() ? nullptr : overlays.front();
    }
    // A click in the middle of each object, a second apart (no quick misses), and time for its
    // "item_selected" to end.
    void Find(const Names& names) {
        for (const std::string& name : names) {
            // The records are looked up through search for the other instances too, since all
            // three belong to the same picture.
            const HiddenObjectRecord* object =
                FindHiddenObject(*FindHiddenObjectScene("search")->mScene, name);
            ASSERT_NE(object, nullptr) << name;
            // The images are 100 x 100, so 50 is the middle. A step of 1000 is just outside the
            // time in which misses add up, and five updates outlast the pause of 3 in
            // item_selected.
            ClickAt(object->mX + 50, object->mY + 50, hogtest::gNow + 1000);
            Update(5);
        }
    }
    int CompleteSounds() const {
        return static_cast<int>(
            std::count(mApp->mPlayed.begin(), mApp->mPlayed.end(), GetSoundId("HO_screen_complete")));
    }

    CountingGenerator mCounting;
    PassiveWidget* mPanel = nullptr; // in the host
};

TEST_F(HiddenObjectScreens, TheActivatedListCompletesOnceWithEffectsAfterTheCloseAndTheAwardAfterTheRemoval) {
    HiddenObjectScreen* screen = OpenScreen("search");
    // All three objects have a value above 0 for search, so all three are listed and have to be
    // found.
    EXPECT_EQ(mUniverse.HogProgress("search").mListed.size(), 3u);
    EXPECT_GT(mCounting.mDraws, 0);
    EXPECT_EQ(HiddenObjectScreen::GetCurrent(), screen);
    EXPECT_EQ(GetHiddenObjectHost(), screen);
    ASSERT_NE(screen->GetScene(), nullptr);
    EXPECT_EQ(screen->GetScene()->mParent, screen->GetContent());
    // Waiting for the magnifier: no list, the inventory in the panel.
    EXPECT_EQ(screen->GetFindList(), nullptr);
    EXPECT_EQ(mHogHud.mInventoryPushes, std::vector<int>{1});
    EXPECT_FALSE(screen->GetScene()->TryActivationItem("rope", 640, 360));
    EXPECT_TRUE(screen->GetScene()->TryActivationItem("magnifier", 640, 360));
    ASSERT_NE(screen->GetFindList(), nullptr);
    EXPECT_EQ(mHogHud.mCalls, (Names{"push screen", "panel 1", "center layout", "recharge shown"}));
    EXPECT_EQ(mPanel->mChildren.size(), 1u);

    Find({"teapot", "kite"});
    EXPECT_FALSE(screen->IsComplete());
    Find({"medal"});
    EXPECT_TRUE(screen->IsComplete());
    // The list is let go as soon as the close begins, while the screen itself stays in the host
    // under the overlay.
    EXPECT_EQ(screen->GetFindList(), nullptr);
    EXPECT_EQ(CompleteSounds(), 1);
    ASSERT_NE(CloseOverlay(), nullptr);
    EXPECT_TRUE(InHost(screen));
    EXPECT_EQ(Entry("hatch").mState, "-");
    EXPECT_TRUE(mInventory.mCalls.empty());
    EXPECT_NE(std::find(mHogHud.mCalls.begin(), mHogHud.mCalls.end(), "recharge hidden"),
              mHogHud.mCalls.end());
    // Completing again must not play a second sound or put up a second overlay.
    screen->Complete(); // the debug code on a completed screen
    Update(3);
    EXPECT_EQ(CompleteSounds(), 1);
    EXPECT_EQ(HostChildren("screen_complete").size(), 1u);

    // Ending the close sets off the rest within this one call: the effects are applied, the screen
    // leaves the host and the award is given, all before the next update.
    CloseOverlay()->Remove();
    EXPECT_EQ(Entry("hatch").mState, "searched");
    EXPECT_FALSE(InHost(screen));
    EXPECT_EQ(mInventory.mCalls, Names{"give [medal] 300,200"});
    EXPECT_EQ(GetHiddenObjectHost() == screen, false);
    Update(5);

    // Opened again: everything listed was found, so it closes again and gives nothing.
    mUniverse.mEntityStates["hatch"].mState = "later";
    const int draws = mCounting.mDraws;
    HiddenObjectScreen* again = OpenScreen("search");
    EXPECT_TRUE(again->WasCompletedBefore());
    // The reopened screen closes by itself, and one update is enough for it to see that nothing is
    // left to find.
    Update(1);
    ASSERT_NE(CloseOverlay(), nullptr);
    CloseOverlay()->Remove();
    EXPECT_FALSE(InHost(again));
    EXPECT_EQ(mCounting.mDraws, draws);
    EXPECT_EQ(CompleteSounds(), 1);
    // The state was changed to "later" before the reopening, so effects applied a second time
    // would show here as "searched".
    EXPECT_EQ(Entry("hatch").mState, "later");
    EXPECT_EQ(mInventory.mCalls, Names{"give [medal] 300,200"});
}

TEST_F(HiddenObjectScreens, BackLeavesWithoutEffectsAndTheNextVisitKeepsTheListAndTheFinds) {
    HiddenObjectScreen* screen = OpenScreen("other");
    ASSERT_NE(screen->GetFindList(), nullptr); // no activation item: started at once
    // A copy, to be compared after the second visit, which must neither pick anew nor change the
    // order.
    const Names listed = mUniverse.HogProgress("other").mListed;
    Find({"kite"});
    EXPECT_EQ(ScreenService::Instance().GetHiddenObjectScreen(), screen);
    ScreenService::Instance().CloseScreen(screen); // Back
    // A second Back during the close is ignored, so there is still one overlay.
    ScreenService::Instance().CloseScreen(screen); // closing already
    EXPECT_EQ(HostChildren("screen_complete").size(), 1u);
    EXPECT_EQ(screen->GetFindList(), nullptr);
    CloseOverlay()->Remove();
    EXPECT_FALSE(InHost(screen));
    // Going back skips the effects, the award and the sound, but the find is already in the
    // progress and is kept for the next visit.
    EXPECT_EQ(Entry("hatch").mState, "-");
    EXPECT_TRUE(mInventory.mCalls.empty());
    EXPECT_EQ(CompleteSounds(), 0);
    Update(5);

    const int draws = mCounting.mDraws;
    HiddenObjectScreen* again = OpenScreen("other");
    EXPECT_EQ(mCounting.mDraws, draws);
    EXPECT_FALSE(again->WasCompletedBefore());
    EXPECT_EQ(mUniverse.HogProgress("other").mListed, listed);
    EXPECT_EQ(mUniverse.HogProgress("other").mSelected, std::set<std::string>{"kite"});
    ASSERT_NE(again->GetScene(), nullptr);
    EXPECT_EQ(std::count_if(again->GetScene()->GetItems().begin(), again->GetScene()->GetItems().end(),
                            [](HiddenObjectItem* item) { return item->GetName() == "kite"; }),
              0);
}

TEST_F(HiddenObjectScreens, AFindListThePanelLetsGoIsForgottenAndTheScreenGoesOnWithoutIt) {
    // One list-based instance and one that is not, so that both are covered. Progress is kept by
    // instance name, so the finds of the first round do not touch the second.
    for (const char* name : {"other", "plain"}) {
        SCOPED_TRACE(name);
        HiddenObjectScreen* screen = OpenScreen(name);
        HiddenObjectList* list = screen->GetFindList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(mPanel->mChildren.size(), 1u);
        // As the panel does when other content takes the list's place.
        mPanel->mChildren.front()->Remove();
        Update(2);
        // The screen must drop its pointer when the list is removed from outside, because later
        // finds would otherwise go to a list that is gone.
        EXPECT_EQ(screen->GetFindList(), nullptr);
        // Finds and updates no longer reach it.
        Find({"teapot", "medal"});
        // In plain these two finds are all there is, kite being scenery, yet without its list the
        // screen does not take itself for complete; Back still closes it.
        EXPECT_FALSE(screen->IsComplete());
        EXPECT_TRUE(InHost(screen));
        ScreenService::Instance().CloseScreen(screen); // Back
        ASSERT_NE(CloseOverlay(), nullptr);
        CloseOverlay()->Remove();
        EXPECT_FALSE(InHost(screen));
        Update(3);
    }
}

TEST_F(HiddenObjectScreens, ANameWithoutADefinitionGoesAtOnceWithoutPickingOrEffects) {
    HiddenObjectScreen* screen = OpenScreen("nowhere");
    EXPECT_FALSE(InHost(screen));
    // Not even an empty progress entry is left behind for the unknown name.
    EXPECT_TRUE(mUniverse.mHogs.empty());
    EXPECT_EQ(mCounting.mDraws, 0);
    // What the screen pushed on the HUD is taken off again in the same call, and no find list
    // reaches the panel.
    EXPECT_EQ(mHogHud.mCalls,
              (Names{"push screen", "remove 2", "pop screen", "remove 1", "recharge hidden"}));
    // A screen that never had a picture has nothing to complete, so neither overlay nor sound
    // follows.
    screen->Complete();
    EXPECT_TRUE(HostChildren("screen_complete").empty());
    EXPECT_EQ(CompleteSounds(), 0);
}

} // namespace
