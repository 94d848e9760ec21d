// The scene: its scene-state from the saved game (first refresh, no change, transitions,
// offsets, names that fit nothing), the embedded minigame, the cleared badge, the backdrop
// form, the effect targets it installs, and its removal while an action runs.
#include "game/scenes/GameEffectTargets.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <algorithm>

namespace {

using scenetest::SceneFixture;

// Matches whole strings, so "music rain" does not count "music rainy". The cast to int lets the
// result be compared with a plain literal.
int Count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The order of the states matters, because offsets count along it: day is 0, dusk 1 and night 2.
// The day names a transition so that the first showing can prove it is skipped, and night's
// minigame "nothing" has no record in kLamps.
const char* const kStates = "<scene name='s'>"
                            "<scene-state name='day' background='bg' animation='state_script' music='calm'"
                            " transition='flash'/>"
                            "<scene-state name='dusk' background='red' music='rain' transition='flash'"
                            " minigame='lamps'/>"
                            "<scene-state name='night' background='blue' music='rain' minigame='nothing'/>"
                            "<object name='o'><object-state name='on' image='red'/></object></scene>";

const char* const kLamps = "<scene name='lamps' minigame='interpreter'/>";

} // namespace

TEST_F(SceneFixture, TheFirstRefreshStoresTheFirstStateAndShowsItWithoutItsTransition) {
    Content(kStates, "", "", kLamps);
    Scene* scene = Enter("s");
    // The universe had no entry for the scene, so the first refresh wrote the first state's name
    // into it.
    EXPECT_EQ(Entry("s").mState, "day");
    ASSERT_NE(scene->GetCurrentState(), nullptr);
    EXPECT_EQ(scene->GetCurrentState()->mName, "day");
    EXPECT_EQ(scene->mImage, GetImageByName("bg"));
    EXPECT_EQ(scene->mDrawMode, 7);
    // The scene takes its width from the first backdrop, "bg", which is 1280 wide.
    EXPECT_EQ(scene->mWidth, 1280);
    EXPECT_EQ(scene->mObjects.count("screenshot"), 0u);
    // Only entities and the badge may be children here. A leftover capture or transition overlay
    // would be neither and fail the check.
    for (Widget* child : scene->mChildren)
        EXPECT_EQ(dynamic_cast<SceneItem*>(child) != nullptr || child == scene->GetClearBadge(), true);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"music calm"});
    EXPECT_EQ(scene->mScript->mName, "state_script");
    // Entering it records it in the play-through and tells the HUD.
    EXPECT_EQ(mUniverse.mScene, "s");
    EXPECT_EQ(mUniverse.mMapScenes.count("s"), 1u);
    EXPECT_EQ(mHud.mEntered, std::vector<std::string>{"s"});
    EXPECT_EQ(Scene::GetCurrentScene(), scene);
}

TEST_F(SceneFixture, ANewSceneStateShowsAtOnceBehindACaptureOfTheOldOneThatItsTransitionFades) {
    Content(kStates, "", "", kLamps);
    Scene* scene = Enter("s");
    // The same state again: only the entities refresh.
    mUniverse.ApplyEffects({{"s", "day"}}, true);
    // The one call is the "music calm" from entering. Showing the state afresh would have asked
    // for the music again and made it two.
    EXPECT_EQ(mHost.mCalls.size(), 1u);

    mUniverse.ApplyEffects({{"s", "dusk"}}, true);
    EXPECT_EQ(scene->GetCurrentState()->mName, "dusk");
    EXPECT_EQ(scene->mImage, GetImageByName("red"));
    EXPECT_EQ(scene->mWidth, 1280); // the picture's size does not change the scene's
    EXPECT_EQ(Count(mHost.mCalls, "music rain"), 1);
    // The old state's script has stopped.
    EXPECT_TRUE(scene->IsFinished());
    // The transition is looked up by its script's name among the scene's children. Other animation
    // children may have no script, so mScript is tested before its name is read.
    AnimationWidget* transition = nullptr;
    for (Widget* child : scene->mChildren) {
        auto* animation = dynamic_cast<AnimationWidget*>(child);
        if (animation != nullptr && animation->mScript != nullptr && animation->mScript->mName == "flash")
            transition = animation;
    }
    ASSERT_NE(transition, nullptr);
    // Asserted before the at() below, which throws when the key is missing.
    ASSERT_EQ(transition->mObjects.count("screenshot"), 1u);
    auto* capture = dynamic_cast<DynamicWidget*>(transition->mObjects.at("screenshot"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->mParent, scene);
    EXPECT_EQ(capture->mZOrder, 1);
    // The entities are drawn into the captured picture and are not moved into the capture as
    // children.
    EXPECT_EQ(capture->mChildren.size(), 0u);
    ASSERT_NE(capture->mImage, nullptr);
    // The old picture with its entities.
    EXPECT_EQ(capture->mImage->GetBits()[500 * 1280 + 500], 0xFF204060u);
    // Pixels are stored row by row, so the index is y * 1280 + x. At (500, 500) only the backdrop
    // shows, while (5, 5) lies under the object's red 100 x 100 picture at the top left corner.
    EXPECT_EQ(capture->mImage->GetBits()[5 * 1280 + 5], 0xFFFF0000u);
    // Followed by id: once deleted, its memory may hold a new widget.
    WeakWidget<DynamicWidget> captured;
    captured.Set(capture);
    // Eight updates outlast the "flash" script, whose fade takes four, so the transition and its
    // capture are gone afterwards.
    Update(8);
    EXPECT_EQ(captured.Get(), nullptr);

    // Into a state without a transition: no capture.
    mUniverse.ApplyEffects({{"s", "night"}}, true);
    EXPECT_EQ(scene->mImage, GetImageByName("blue"));
    // Entering night leaves only entities: no capture, no transition overlay and no embedded
    // minigame.
    for (Widget* child : scene->mChildren)
        EXPECT_EQ(dynamic_cast<SceneItem*>(child) != nullptr, true);
}

TEST_F(SceneFixture, AnOffsetStateIsNoChangeOnLaterRefreshesAndNamesThatFitNothingKeepTheState) {
    Content(kStates, "", "", kLamps);
    // The saved entry is a name plus an offset: one state after day is dusk. It has to be set
    // before Enter, which already runs the first refresh.
    mUniverse.mEntityStates["s"] = {"day", 1};
    Scene* scene = Enter("s");
    EXPECT_EQ(scene->GetCurrentState()->mName, "dusk");
    EXPECT_EQ(mMinigames.mMade, std::vector<std::string>{"lamps"});
    Minigame* embedded = scene->GetEmbeddedMinigame();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->mParent, scene);
    // Both rounds refresh the scene through an effect on its object. The entry stays day + 1,
    // which resolves to dusk again, so neither the minigame nor the music is started a second
    // time.
    for (int i = 0; i < 2; ++i)
        mUniverse.ApplyEffects({{"o", "on"}}, true);
    EXPECT_EQ(mMinigames.mMade.size(), 1u);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"music rain"});

    // Three ways to miss: a name that no state has, an offset past the end (0 + 5 = 5 of three
    // states) and one before the start (2 - 3 = -1).
    for (const EntityStateEntry& entry :
         {EntityStateEntry{"unknown", 0}, EntityStateEntry{"day", 5}, EntityStateEntry{"night", -3}}) {
        mUniverse.mEntityStates["s"] = entry;
        scene->RefreshState();
        EXPECT_EQ(scene->GetCurrentState()->mName, "dusk") << entry.mState << " " << entry.mOffset;
    }
    // "next" from there: night, whose minigame names no record, so none is embedded and the
    // old state's one goes.
    mUniverse.mEntityStates["s"] = {"dusk", 0};
    // "next" adds one to the saved offset, so dusk + 0 becomes dusk + 1, which is night.
    mUniverse.ApplyEffects({{"s", "next"}}, true);
    EXPECT_EQ(scene->GetCurrentState()->mName, "night");
    EXPECT_EQ(mMinigames.mMade.size(), 1u);
    EXPECT_EQ(scene->GetEmbeddedMinigame(), nullptr);
    // Read before any update runs, while the detached minigame can still be looked at through the
    // old pointer.
    EXPECT_EQ(embedded->mParent, nullptr);
}

TEST_F(SceneFixture, AStateEnteredByARefreshWithinARefreshKeepsItsOwnScript) {
    // The bell rings by itself as it first shows, and its ringing brings the dusk: the dusk's
    // refresh runs inside the day's.
    Content("<scene name='s'>"
            "<scene-state name='day' background='bg' animation='day_script'/>"
            "<scene-state name='dusk' background='red' animation='dusk_script'/>"
            "<object name='bell'>"
            "<object-state name='ringing' image='red' auto='true' wait-for-transition='0'>"
            "<interaction action='x' action-type='42'><effect name='s' state='dusk'/>"
            "<effect name='bell' state='quiet'/></interaction></object-state>"
            "<object-state name='quiet' image='blue'/></object></scene>",
            "<animation name='day_script'><persist/></animation>"
            "<animation name='dusk_script'><persist/></animation>");
    // The day's refresh shows the bell, whose automatic action changes the scene to dusk and
    // refreshes it again. When that inner refresh returns, the outer one still has its remaining
    // steps to do and must not put the day's script back.
    Scene* scene = Enter("s");
    EXPECT_EQ(Entry("bell").mState, "quiet");
    ASSERT_NE(scene->GetCurrentState(), nullptr);
    EXPECT_EQ(scene->GetCurrentState()->mName, "dusk");
    EXPECT_EQ(scene->mImage, GetImageByName("red"));
    ASSERT_NE(scene->mScript, nullptr);
    // "day_script" here would mean that the outer refresh had gone on with the state it started
    // from.
    EXPECT_EQ(scene->mScript->mName, "dusk_script");
    // Both scripts persist, so a finished scene would mean that the dusk's script had been stopped
    // or never started.
    EXPECT_FALSE(scene->IsFinished());
}

TEST_F(SceneFixture, AFirstRefreshWithASavedNameThatFitsNothingShowsTheFirstState) {
    Content(kStates, "", "", kLamps);
    // Unlike a missing entry, which the first refresh fills in, an entry that fits no state is
    // only passed over for display.
    mUniverse.mEntityStates["s"] = {"midnight", 0};
    Scene* scene = Enter("s");
    ASSERT_NE(scene->GetCurrentState(), nullptr);
    EXPECT_EQ(scene->GetCurrentState()->mName, "day");
    EXPECT_EQ(Entry("s").mState, "midnight"); // the saved game is left as it is
}

TEST_F(SceneFixture, TheClearedBadgeShowsOnceGoesDuringDialogsAndComesBackAfter) {
    // The two areas are squares over x 0 to 100 and x 200 to 300, so a click at (50, 50) starts
    // only the dialog and one at (250, 50) only the clearing.
    Content("<scene name='s'><scene-state name='a'/><trigger name='talk'>"
            "<point x='0' y='0'/><point x='100' y='0'/><point x='100' y='100'/><point x='0' y='100'/>"
            "<trigger-state name='on'><interaction action='hi' action-type='3'/></trigger-state></trigger>"
            "<trigger name='done'>"
            "<point x='200' y='0'/><point x='300' y='0'/><point x='300' y='100'/><point x='200' y='100'/>"
            "<trigger-state name='on'><interaction action='s' action-type='11'/></trigger-state></trigger>"
            "</scene>");
    Scene* scene = Enter("s");
    EXPECT_EQ(scene->GetClearBadge(), nullptr);
    Click(250, 50);
    EXPECT_EQ(mUniverse.mCleared.count("s"), 1u);
    EXPECT_EQ(Played(), std::vector<std::string>{"area_complete"});
    AnimationWidget* badge = scene->GetClearBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->mScript->mName, "scene_clear");
    // Asking again while the badge is up must keep the same widget, not add a second one or start
    // it over.
    scene->ShowSceneClear(true);
    EXPECT_EQ(scene->GetClearBadge(), badge);

    Click(50, 50);
    // The scene lets go of the badge at once, although the widget goes on playing its leaving
    // script for a few updates.
    EXPECT_EQ(scene->GetClearBadge(), nullptr);
    EXPECT_EQ(badge->mScript->mName, "scene_clear_gone");
    // The old badge is deleted once its script ends, and the allocator may hand its memory to
    // the badge that comes back: it is followed by its id, never by its address.
    WeakWidget<AnimationWidget> gone;
    gone.Set(badge);
    // Enough for both scripts: three updates for the leaving badge and five for the dialog, whose
    // end brings the new badge.
    Update(8);
    EXPECT_EQ(gone.Get(), nullptr);
    AnimationWidget* back = scene->GetClearBadge(); // back when the dialog ended
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(gone.Is(back->mId));
    EXPECT_EQ(back->mScript->mName, "scene_clear");
    // The returning badge is in the scene exactly once, so it was not added both by the dialog's
    // end and by another refresh.
    EXPECT_EQ(std::count(scene->mChildren.begin(), scene->mChildren.end(), back), 1);
}

TEST_F(SceneFixture, ABackdropLeavesThePlayThroughAloneAndReadsAnEmptyOneWithoutAProfile) {
    Content(kStates, "", "", kLamps);
    mUniverse.mScene = "elsewhere";
    // The host is started by hand because Enter would build the play form of the scene, which
    // becomes the current one.
    mHostWidget = mRunner->Start(new AnimationWidget("", 0, 0, 0));
    Scene* backdrop = Scene::CreateBackdrop(*FindSceneDefinition("s"));
    mHostWidget->AddWidget(backdrop);
    EXPECT_EQ(Scene::GetCurrentScene(), nullptr);
    EXPECT_EQ(GetEffectTargets(), nullptr);
    EXPECT_EQ(mUniverse.mScene, "elsewhere");
    EXPECT_TRUE(mUniverse.mMapScenes.empty());
    EXPECT_TRUE(mHud.mEntered.empty());
    EXPECT_EQ(backdrop->GetCurrentState()->mName, "day");
    EXPECT_EQ(backdrop->mFlagsRemoveMask & kWidgetFlagMouse, kWidgetFlagMouse);
    // The backdrop takes no mouse input, so the widget manager finds nothing under a point that
    // its picture covers.
    EXPECT_EQ(Manager()->GetWidgetAt(50, 50, nullptr, nullptr), nullptr);
    backdrop->Remove();
    // Lets the removal finish before the current universe is taken away.
    Update();

    gCurrentUniverse = nullptr;
    // Emptied so that the last check can tell where the object's entry is written: into the
    // backdrop's own universe and not into this one.
    mUniverse.mEntityStates.clear();
    backdrop = Scene::CreateBackdrop(*FindSceneDefinition("s"));
    mHostWidget->AddWidget(backdrop);
    EXPECT_EQ(backdrop->GetCurrentState()->mName, "day");
    EXPECT_EQ(backdrop->GetUniverse()->mEntityStates.count("o"), 1u);
    EXPECT_EQ(mUniverse.mEntityStates.count("o"), 0u);
}

TEST_F(SceneFixture, WhileCurrentTheSceneTakesTheEffectsThatReachBeyondTheUniverse) {
    Content("<scene name='s'><scene-state name='a'/><object name='o'><object-state name='on' image='red'/>"
            "<object-state name='off' image='blue'/></object></scene>");
    mUniverse.mInventory["rope"] = 2;
    Scene* scene = Enter("s");
    EXPECT_EQ(GetEffectTargets(), &GameEffectTargets::Instance());
    // The dropped item has to be the held one, since the release is asked for only what the player
    // holds.
    mInventory.mHeld = "lens";
    mUniverse.ApplyEffects({{"use", "rope"}, {"drop", "lens"}, {"add_party", "wren"}, {"o", "off"}}, true);
    EXPECT_EQ(mInventory.mCalls, (std::vector<std::string>{"remove rope", "release lens"}));
    EXPECT_EQ(mUniverse.mParty["wren"], 1); // the party panel's stand-in keeps it in the universe
    EXPECT_EQ(Object("o")->GetObjectState()->mName, "off");
    // The inventory's stand-in takes a use from the universe.
    SetGameInventory(nullptr);
    mUniverse.ApplyEffects({{"use", "rope"}}, false);
    EXPECT_EQ(mUniverse.mInventory["rope"], 1);

    scene->Remove();
    EXPECT_EQ(Scene::GetCurrentScene(), nullptr);
    EXPECT_EQ(GetEffectTargets(), nullptr);
}

TEST_F(SceneFixture, ASceneRemovedWhileAnActionRunsAppliesItsChangesOnceWithoutRefreshingItself) {
    // "waiting" starts idle so that its automatic state can be entered later through a transition.
    // Its effect on "w" runs only if that wait completes, which shows whether a cut-off wait still
    // acts.
    Content("<scene name='s'><scene-state name='a'/><object name='o'>"
            "<object-state name='on' image='red'><interaction action='act' action-type='7'>"
            "<effect name='o' state='off'/><effect name='n' state='next'/></interaction></object-state>"
            "<object-state name='off' image='blue'/></object>"
            "<object name='waiting'><object-state name='idle' image='red' x='300'/>"
            "<object-state name='auto' image='blue' x='300' auto='true' transition='fade'>"
            "<interaction action='x' action-type='42'><effect name='w' state='next'/></interaction>"
            "</object-state></object></scene>");
    Scene* scene = Enter("s");
    mUniverse.ApplyEffects({{"waiting", "auto"}}, true);
    ASSERT_NE(Object("waiting")->GetWaitWidget(), nullptr);
    // The wait's overlay covers the screen, so the action starts as a drop would start it.
    Object("o")->PerformAction(Object("o")->GetClickInteraction());
    ASSERT_EQ(HostChildren("act").size(), 1u);
    EXPECT_EQ(scene->GetInteractiveCount(), -1);
    // Kept as a pointer to compare the state itself after the removal, when the saved entry
    // already says "off".
    const ObjectState* shown = Object("o")->GetObjectState();
    scene->Remove();
    // No update has run since the action began, so its overlay is still playing its five. The
    // removal itself applies the pending effects, taking n from 0 to 1.
    EXPECT_EQ(Entry("n").mOffset, 1);
    EXPECT_EQ(Entry("o").mState, "off");
    EXPECT_EQ(Object("o")->GetObjectState(), shown); // no refresh reached the leaving scene
    EXPECT_TRUE(HostChildren("act").empty());
    EXPECT_TRUE(HostChildren("wait_for_transition").empty()); // the wait went with its object
    // Entry also gives 0 for a missing entry, so this holds whether or not "w" was ever stored.
    EXPECT_EQ(Entry("w").mOffset, 0);
    // Ten updates pass the point where the action would have ended by itself. A second application
    // would make the offset 2.
    Update(10);
    EXPECT_EQ(Entry("n").mOffset, 1);

    // The same with the whole host going at once.
    mUniverse.mEntityStates.clear();
    mScene = nullptr;
    Scene* again = Enter("s");
    Click(50, 50);
    ASSERT_EQ(HostChildren("act").size(), 1u);
    (void)again;
    // Starting another top widget replaces the old host with everything in it, so the action's
    // overlay and the scene leave together.
    mRunner->Start(new AnimationWidget("", 0, 0, 0));
    // The pointer is stale now, and HostChildren and Enter would otherwise go on using it.
    mHostWidget = nullptr;
    EXPECT_EQ(Entry("n").mOffset, 1);
    Update(10);
}

TEST_F(SceneFixture, AMinigamesEntityRefreshesTheCurrentMinigameAfterItsChanges) {
    Content("<scene name='s'><scene-state name='a'/></scene>", "", "",
            "<scene name='puzzle' minigame='interpreter'><trigger name='lever'>"
            "<point x='0' y='0'/><point x='100' y='0'/><point x='100' y='100'/><point x='0' y='100'/>"
            "<trigger-state name='up'><interaction action='x' action-type='42'><effect name='lever' "
            "state='down'/>"
            "</interaction></trigger-state><trigger-state name='down'/></trigger></scene>");
    Enter("s");
    // Made directly and not through the factory, so the test decides itself when it counts as the
    // current minigame.
    auto* minigame = new scenetest::PlainMinigame(*FindMinigameScene("puzzle"));
    SetCurrentMinigame(nullptr);
    mHostWidget->AddWidget(minigame);
    Trigger* lever = minigame->GetTriggers().front();
    // Without a current minigame nothing is refreshed (the scene has no such entity).
    Click(50, 50);
    EXPECT_EQ(Entry("lever").mState, "down");
    // The saved entry and the shown state differ here: the effect was stored, but nothing told the
    // lever to look at it.
    EXPECT_EQ(lever->GetTriggerState()->mName, "up");
    // Brings the saved entry back in line with what the lever shows, so the second click repeats
    // the same change with only the current minigame differing.
    mUniverse.mEntityStates["lever"] = {"up", 0};
    SetCurrentMinigame(minigame);
    Click(50, 50);
    EXPECT_EQ(lever->GetTriggerState()->mName, "down");
    SetCurrentMinigame(nullptr);
}
