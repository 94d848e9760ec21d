// The hidden-object picture: what it places on a first and a later visit, finds through the
// item's words into the progress and the find list to completion, the activation item, the
// mouse lock after quick misses (and what is no miss), the hint choice, the script words, the
// award, and its removal in the middle of a lock.
#include "tests/game/scenes/HiddenObjectTestSupport.h"

#include <algorithm>

namespace {

using hogtest::HogFixture;
using Names = std::vector<std::string>;

// First in the file is drawn on top. Values: search, count.
const char* const kPicture = R"(
<scene-instance name='search' list-based='true' activation-item='magnifier' activation-text='need_light'
                animation='dusty'>
  <effect name='hatch' state='searched'/>
</scene-instance>
<scene-instance name='count' find-text='left'/>
<object name='cobweb' image='red' x='100' y='100'><object-instance value='5'/><object-instance value='5'/></object>
<object name='teapot' image='blue' x='100' y='100'><object-instance value='2'/><object-instance value='1'/></object>
<object name='g1' image='red' x='300' y='100' part-of-group='true' group='shells'>
  <object-instance value='1'/><object-instance value='1'/></object>
<object name='g2' image='red' x='420' y='100' part-of-group='true' group='shells'>
  <object-instance value='1'/><object-instance value='1'/></object>
<object name='g3' image='red' x='540' y='100' part-of-group='true' group='shells'>
  <object-instance value='1'/><object-instance value='1'/></object>
<object name='rafter' image='red' x='700' y='100'><object-instance value='0'/><object-instance value='0'/></object>
<object name='ghost' image='red' x='820' y='100'><object-instance value='4'/><object-instance value='1'/></object>
<object name='medal' image='blue' x='940' y='100'><object-instance value='3'/><object-instance value='2'/></object>
<object name='kite' image='blue' x='100' y='400' trigger='true'>
  <object-instance value='2'/><object-instance value='1'/>
  <point x='100' y='400'/><point x='200' y='400'/><point x='100' y='500'/></object>
<object name='chart' image='red' x='1100' y='400'><object-instance value='3'/></object>
)";

// The search instance names an activation item, so a plain Open leaves it waiting for the
// magnifier. OpenStarted sets the started mark in the progress before the scene is made, which the
// tests of finds, misses and hints need.
class HiddenObjectScenes : public HogFixture {
protected:
    // The search screen started and its list made, as after the magnifier.
    HiddenObjectScene* OpenStarted(const std::string& name = "search") { return Open(name, true); }
};

// An object's values belong to the scene instances in their order, so for search the first one
// counts: 4 keeps ghost out of the picture, 0 leaves rafter unlisted, 3 marks medal as an award
// and 5 makes cobweb a decoration that takes no mouse.
TEST_F(HiddenObjectScenes, ItPlacesEveryObjectButTheAbsentAndTheFoundOnesWithTheFirstOnTop) {
    HogContent(kPicture);
    HiddenObjectScene* scene = OpenStarted();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->mImage, GetImageByName("attic"));
    EXPECT_EQ(mHost.mCalls, Names{"music attic_tune"});
    // Items are made from the end of the file to its start, so that cobweb, first in the file,
    // comes last here and is drawn over teapot at the same 100,100.
    EXPECT_EQ(ItemNames(), (Names{"chart", "kite", "medal", "rafter", "g3", "g2", "g1", "teapot", "cobweb"}));
    const auto cobweb = std::find(scene->mChildren.begin(), scene->mChildren.end(), Item("cobweb"));
    // Searching from cobweb onward without meeting teapot proves that teapot comes earlier among
    // the children and so lies beneath.
    EXPECT_EQ(std::find(cobweb, scene->mChildren.end(), Item("teapot")), scene->mChildren.end());
    EXPECT_FALSE(Item("cobweb")->mMouseVisible);
    EXPECT_TRUE(Item("teapot")->IsListed());
    EXPECT_FALSE(Item("rafter")->IsListed());
    EXPECT_TRUE(Item("medal")->IsAwarded());
    EXPECT_EQ(mScreen.mCalls, Names{"list"});

    // Reopened after three finds: those stay away, the rest and the scenery come back.
    mUniverse.HogProgress("search").mSelected = {"teapot", "g2", "kite"};
    // Close drops the widgets but not the progress in mUniverse, so the finds and the started mark
    // are there for the scene made next.
    Close();
    Open("search");
    EXPECT_EQ(ItemNames(), (Names{"chart", "medal", "rafter", "g3", "g1", "cobweb"}));
}

// The default item_selected script is a selected command, a pause of 3 and a done command. The
// find is recorded when the script starts; the item leaves and the screen is asked about
// completion only when it ends, and the order of the noted calls rests on that.
TEST_F(HiddenObjectScenes, AFindRunsTheItemsWordsIntoTheProgressAndTheListUntilTheScreenIsComplete) {
    HogContent(kPicture);
    OpenStarted();
    ASSERT_NE(mScreen.mItemList, nullptr);
    HiddenObjectItem* teapot = Item("teapot");
    // Through the decoration on top of it.
    ClickAt(150, 150, 0);
    EXPECT_TRUE(teapot->IsFound());
    EXPECT_EQ(teapot->mScript->mName, "item_selected");
    EXPECT_EQ(teapot->mVariables["center-x"], "150.000000");
    EXPECT_EQ(mUniverse.HogProgress("search").mSelected.count("teapot"), 1u);
    ASSERT_NE(teapot->GetFoundLayer(), nullptr);
    EXPECT_EQ(teapot->GetFoundLayer()->mParent, mHostWidget);
    EXPECT_EQ(teapot->GetFoundLayer()->mZOrder, 0x100000);
    // The found item is raised within the picture, which moves it to the end of the children,
    // while its found layer hangs in the host.
    EXPECT_EQ(teapot->mZOrder, 0x40000000);
    EXPECT_EQ(mHogScene->mChildren.back(), teapot);
    // It takes no second click while its script runs.
    ClickAt(150, 150, 10);
    EXPECT_EQ(std::count(mScreen.mCalls.begin(), mScreen.mCalls.end(), "found teapot"), 1);
    Update(4);
    // Looked up by name again because the item has left the picture by now; the pointer taken
    // above must not be used from here on.
    EXPECT_EQ(Item("teapot"), nullptr);
    EXPECT_EQ(mScreen.mCalls, (Names{"list", "found teapot", "check"}));

    // The rest, the kite inside its polygon.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {350, 150}, {470, 150}, {590, 150}, {990, 150}, {110, 410}, {1150, 450}}) {
        // The kite's polygon is the triangle 100,400 to 200,400 to 100,500. The middle of its
        // image, 150,450, would lie right on the slanted edge, hence 110,410, which is well
        // inside. The other five points are the middles of 100 x 100 images.
        ClickAt(x, y, 5000 + static_cast<std::uint32_t>(x));
        Update(4);
    }
    EXPECT_EQ(mScreen.mCalls.back(), "complete");
    EXPECT_EQ(std::count(mScreen.mCalls.begin(), mScreen.mCalls.end(), "complete"), 1);
    // Rafter with value 0 and cobweb with value 5 are not on the list, so they stay behind without
    // holding up completion.
    EXPECT_EQ(ItemNames(), (Names{"rafter", "cobweb"}));
    EXPECT_EQ(mScreen.mItemList->GetRemaining(), 0);
}

TEST_F(HiddenObjectScenes, AFindWhoseScriptSaysNothingOrIsMissingIsStillRecordedAndEnds) {
    // The first script has neither the selected nor the done command, and the empty one leaves the
    // library without item_selected, so in both rounds the item has to record the find and leave
    // without being told.
    for (const char* script : {"<pause time='2'/>", ""}) {
        SCOPED_TRACE(script);
        // HogContent writes this text into the animation library, so it has to be set first.
        mItemSelected = script;
        HogContent(kPicture);
        OpenStarted();
        ClickAt(150, 150, 0);
        Update(3);
        EXPECT_EQ(Item("teapot"), nullptr);
        EXPECT_EQ(mScreen.mCalls, (Names{"list", "found teapot", "check"}));
        mScreen.mCalls.clear();
        Close();
        // A find left in the progress would keep teapot out of the next round's picture, and
        // HogContent adds the same images again, so both start empty.
        mUniverse.mHogs.clear();
        mAssets.clear();
    }
}

TEST_F(HiddenObjectScenes, TheActivationItemStartsTheScreenOnceAndOnlyThatItemDoes) {
    HogContent(kPicture);
    HiddenObjectScene* scene = Open("search");
    EXPECT_FALSE(scene->IsStarted());
    // Bit 4 is in the remove mask as long as the picture waits; the mask is back to 0 after the
    // start, when items take clicks again.
    EXPECT_EQ(scene->mFlagsRemoveMask & 4, 4);
    EXPECT_EQ(mHogHud.mInventoryPushes, std::vector<int>{1});
    // The list is asked for on the start and not on opening, so the screen has heard nothing yet.
    EXPECT_TRUE(mScreen.mCalls.empty());
    AnimationWidget* message = scene->GetActivationMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mScript->mName, "hog_need_activation_item");
    EXPECT_EQ(message->mVariables["text"], "need_light");
    EXPECT_EQ(message->mParent, mHostWidget);
    EXPECT_EQ(message->mZOrder, 0x20000000);
    // No item takes a click meanwhile.
    ClickAt(150, 150, 0);
    EXPECT_FALSE(Item("teapot")->IsFound());

    EXPECT_FALSE(scene->TryActivationItem("rope", 10, 10));
    EXPECT_FALSE(scene->IsStarted());
    EXPECT_TRUE(scene->TryActivationItem("magnifier", 10, 10));
    // The start goes into the progress, so it outlives this scene and a later visit need not wait
    // again.
    EXPECT_TRUE(mUniverse.HogProgress("search").mStarted);
    EXPECT_EQ(scene->mFlagsRemoveMask, 0);
    // The waiting message is not replaced: the same widget changes its script and goes when that
    // ends, after a pause of 2 and so within the three updates below.
    EXPECT_EQ(message->mScript->mName, "hog_got_activation_item");
    EXPECT_EQ(mScreen.mCalls, Names{"list"});
    // A second magnifier is turned down, otherwise a second list would be created.
    EXPECT_FALSE(scene->TryActivationItem("magnifier", 10, 10));
    EXPECT_EQ(mScreen.mCalls, Names{"list"});
    Update(3);
    EXPECT_EQ(scene->GetActivationMessage(), nullptr);
    ClickAt(150, 150, 0);
    EXPECT_TRUE(Item("teapot")->IsFound());
}

TEST_F(HiddenObjectScenes, WithoutAnActivationTextTheItemStartsTheScreenWithoutAMessage) {
    // This needs a picture of its own because search has an activation text. Without one there is
    // no message on opening, and the start has none whose script it could change.
    HogContent("<scene-instance name='quiet' list-based='true' activation-item='magnifier'/>"
               "<object name='teapot' image='blue' x='100' y='100'><object-instance value='2'/></object>");
    HiddenObjectScene* scene = Open("quiet");
    EXPECT_EQ(scene->GetActivationMessage(), nullptr);
    EXPECT_TRUE(scene->TryActivationItem("magnifier", 0, 0));
    EXPECT_EQ(mScreen.mCalls, Names{"list"});
    EXPECT_TRUE(HostChildren("hog_got_activation_item").empty());
}

// One run of misses: the times on the miss clock in milliseconds, in click order, and whether the
// mouse has to be locked after the last of them.
struct LockCase {
    const char* name;
    std::vector<std::uint32_t> misses;
    bool locked;
};

TEST_F(HiddenObjectScenes, ThreeMissesWithinASecondLockTheMouseUntilTheLockAnimationEnds) {
    // The lock needs three misses with less than 1000 between the first and the third. 0, 500,
    // 1000 is just too slow and 0, 400, 999 just quick enough; a fourth at 1400 locks because 1400
    // - 500 = 900. Across the wrap the unsigned difference 0x100 - 0xFFFFFF00 is 0x200, that is
    // 512.
    const LockCase cases[] = {
        {"two", {0, 10}, false},
        {"0, 500, 1000", {0, 500, 1000}, false},
        {"around the clock's wrap", {0xFFFFFF00u, 0xFFFFFFF0u, 0x100u}, true},
        {"0, 400, 999", {0, 400, 999}, true},
        {"then 1400", {0, 500, 1000, 1400}, true},
    };
    HogContent(kPicture);
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new scene, since a scene keeps its miss times: 0 and 10 left over from
        // the first case would make the second one lock.
        Close();
        HiddenObjectScene* scene = OpenStarted();
        for (std::uint32_t time : c.misses)
            ClickAt(750, 150, time); // the scenery rafter
        EXPECT_EQ(scene->GetLockWidget() != nullptr, c.locked);
        EXPECT_EQ(mApp->GetCursor() == 11, c.locked);
    }

    // While locked nothing counts; the lock ends with its script and tells its message.
    HiddenObjectScene* scene = mHogScene;
    // The scene of the last case is used further, so that case has to be one that locks.
    AnimationWidget* lock = scene->GetLockWidget();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->mParent, scene);
    AnimationWidget* message = scene->GetLockMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mScript->mName, "disabled_mouse_message");
    // The lock is a child of the picture but the message hangs in the host, where it can still
    // play its ending once the lock is gone.
    EXPECT_EQ(message->mParent, mHostWidget);
    ClickAt(750, 150, 1500);
    ClickAt(750, 150, 1501);
    // One update more than the pause of 20 in disable_mouse.
    Update(21);
    EXPECT_EQ(scene->GetLockWidget(), nullptr);
    EXPECT_EQ(mApp->GetCursor(), 0);
    EXPECT_EQ(message->mScript->mName, "disabled_mouse_message_done");
    Update(12);
    EXPECT_EQ(scene->GetLockMessage(), nullptr);
    EXPECT_TRUE(HostChildren("disabled_mouse_message_done").empty());
    // The times are kept: one more quick miss locks again.
    ClickAt(750, 150, 1600);
    // The misses at 1000 and 1400 from before the lock still count: 1600 - 1000 = 600.
    EXPECT_NE(scene->GetLockWidget(), nullptr);
}

TEST_F(HiddenObjectScenes, FindsClicksOutsideThePictureAndPressesOnWidgetsAboveItAreNoMisses) {
    HogContent(kPicture);
    HiddenObjectScene* scene = OpenStarted();
    // Finds in between.
    ClickAt(750, 150, 0);
    ClickAt(150, 150, 100);
    ClickAt(750, 150, 200);
    // Two misses, at 0 and 200, are on record here; had the find at 100 counted, there would be
    // three. The clicks up to 420 below are measured against the same two, so a single one of them
    // taken as a miss would lock.
    EXPECT_EQ(scene->GetLockWidget(), nullptr);
    // Outside a picture that does not fill the screen.
    scene->mWidth = 600;
    for (std::uint32_t time : {300u, 310u, 320u})
        ClickAt(700, 600, time);
    EXPECT_EQ(scene->GetLockWidget(), nullptr);
    scene->mWidth = 1280;
    // A HUD over the picture.
    auto* hud = new DynamicWidget(0, 600, nullptr, 1.0f);
    // The widget has to take the mouse and lie above the picture, otherwise the press at 640,650
    // would reach the picture and be a miss.
    hud->mMouseVisible = true;
    hud->Resize(0, 600, 1280, 120);
    hud->mZOrder = 5;
    mHostWidget->AddWidget(hud);
    for (std::uint32_t time : {400u, 410u, 420u})
        ClickAt(640, 650, time);
    EXPECT_EQ(scene->GetLockWidget(), nullptr);
    // The empty picture itself is a miss, though nothing in the picture takes the click.
    for (std::uint32_t time : {5000u, 5010u, 5020u}) {
        // Checked before each click, which shows that the lock comes with the third miss and not
        // earlier. 5000 is more than a second after the misses at 0 and 200.
        EXPECT_EQ(scene->GetLockWidget(), nullptr);
        ClickAt(640, 300, time);
    }
    EXPECT_NE(scene->GetLockWidget(), nullptr);
}

TEST_F(HiddenObjectScenes, APictureRemovedDuringTheLockGivesTheCursorBackAndEndsTheMessage) {
    HogContent(kPicture);
    OpenStarted();
    for (std::uint32_t time : {0u, 1u, 2u})
        ClickAt(750, 150, time);
    AnimationWidget* message = mHogScene->GetLockMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(mApp->GetCursor(), 11);
    // No update has run, so the lock script has not reached its end; the removal itself has to
    // restore the cursor and change the message, which hangs in the host and stays there.
    mHogScene->Remove();
    mHogScene = nullptr;
    EXPECT_EQ(HiddenObjectScene::GetCurrent(), nullptr);
    EXPECT_EQ(mApp->GetCursor(), 0);
    EXPECT_EQ(message->mScript->mName, "disabled_mouse_message_done");
    Update(12);
    EXPECT_TRUE(HostChildren("disabled_mouse_message_done").empty());
    // Clicks after it reach no listener of the picture.
    ClickAt(750, 150, 3);
}

TEST_F(HiddenObjectScenes, AHintGoesToTheFirstEligibleItemOfTheKeyAndCountsUnlessNothingFits) {
    HogContent(kPicture);
    HiddenObjectScene* scene = OpenStarted();
    // The group's items in the order made: g3, g2, g1.
    scene->HintItem("shells");
    // The key is the group's name, shared by g1, g2 and g3.
    ASSERT_NE(Item("g3")->GetHint(), nullptr);
    EXPECT_EQ(mUniverse.mHintsUsed, 1);
    EXPECT_EQ(mHogHud.mRecharges, 1);
    // Recharging: nothing.
    scene->HintItem("shells");
    EXPECT_EQ(Item("g2")->GetHint(), nullptr);
    EXPECT_EQ(mUniverse.mHintsUsed, 1);
    // The next member while the first still sparkles; with instant hints no recharge.
    mHogHud.mRecharging = false;
    // With instant hints no recharge starts again, so the refusals further down come from the
    // items and not from a recharge.
    mPlayer.mInstantHints = true;
    scene->HintItem("shells");
    // g3 is passed over because its hint is still showing: hog_hint pauses 40 and no update has
    // run.
    EXPECT_NE(Item("g2")->GetHint(), nullptr);
    EXPECT_EQ(mUniverse.mHintsUsed, 2);
    EXPECT_EQ(mHogHud.mRecharges, 1);
    // Scenery, unknown keys and found items get none and count nothing.
    ClickAt(150, 150, 0);
    for (const char* key : {"rafter", "nothing", "teapot", "cobweb"})
        scene->HintItem(key);
    EXPECT_EQ(mUniverse.mHintsUsed, 2);
    for (HiddenObjectItem* item : scene->GetItems())
        if (item->GetKey() != "shells") {
            EXPECT_EQ(item->GetHint(), nullptr) << item->GetName();
        }
}

TEST_F(HiddenObjectScenes, TheInstanceScriptAddsRainAndEndsOnlyForAPlayerWhoBeatTheGame) {
    HogContent(kPicture);
    HiddenObjectScene* scene = OpenStarted();
    // The y of rain-close is written as 'x' in the script and ends up as 0.
    EXPECT_EQ(mRain.mMade, (Names{"2@40", "0@0"}));
    std::vector<int> depths;
    for (Widget* child : scene->mChildren)
        if (dynamic_cast<HiddenObjectItem*>(child) == nullptr) depths.push_back(child->mZOrder);
    // The children are kept by depth, so the rain at -2 comes first although the script adds the
    // one at 3 before it.
    EXPECT_EQ(depths, (std::vector<int>{-2, 3}));
    EXPECT_FALSE(scene->IsFinished());

    // The mark has to be set before opening: skip-if-beat-game takes effect as the script starts,
    // without an update, and ends it ahead of the persist that otherwise keeps it going.
    mPlayer.mBeat = true;
    Close();
    scene = Open("search");
    EXPECT_TRUE(scene->IsFinished());
}

TEST_F(HiddenObjectScenes, TheAwardGivesTheValueThreeKeysInFileOrderFromTheOpeningPoint) {
    HogContent(kPicture + std::string("<object name='s4' image='red' x='0' y='600' part-of-group='true' "
                                      "group='shells'><object-instance value='3'/></object>"));
    HiddenObjectScene* scene = OpenStarted();
    scene->AwardInventoryItems();
    // In search the value 3 is on medal, chart and the added s4, which is named by its group key.
    // The award follows the file, the reverse of the order the items are made in, and 300,200 is
    // the point Open passes by default.
    EXPECT_EQ(mInventory.mCalls, Names{"give [medal][chart][shells] 300,200"});
    mInventory.mCalls.clear();
    Close();
    Open("count")->AwardInventoryItems();
    // No object has the value 3 for count, and then the inventory is not called at all, not even
    // with an empty list.
    EXPECT_TRUE(mInventory.mCalls.empty());
}

TEST_F(HiddenObjectScenes, ItsRemovalResumesTheScenesMusicAndForgetsItAsCurrent) {
    HogContent(kPicture);
    OpenStarted("search");
    Enter("room");
    // Dropping the calls so far leaves only the music that the removal starts, which is that of
    // the room entered while the picture was open.
    mHost.mCalls.clear();
    mHogScene->Remove();
    EXPECT_EQ(HiddenObjectScene::GetCurrent(), nullptr);
    EXPECT_EQ(mHost.mCalls, Names{"music room_tune"});
    mHogScene = nullptr;
}

} // namespace
