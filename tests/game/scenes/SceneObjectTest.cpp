// Scene objects and triggers: how a state change looks (at once, the same look, a transition
// with its old and new widgets), states that act by themselves, shines and their sparkles,
// hit tests, centres and the scene-state's exclusions.
#include "tests/game/scenes/SceneTestSupport.h"

namespace {

using scenetest::SceneFixture;

// Changes one entity through the same effects an interaction would apply. A scene is an entity
// too, so Become(universe, "s", "night") switches its scene-state.
void Become(Universe& universe, const std::string& entity, const std::string& state) {
    universe.ApplyEffects({{entity, state}}, true);
}

// Contains the point 50,50, at which the trigger test asks what is under the mouse.
const std::string kSquare =
    "<point x='0' y='0'/><point x='100' y='0'/><point x='100' y='100'/><point x='0' y='100'/>";

} // namespace

// Takes one object through five states in a row. What a change looks like depends on the state
// before it as well as the new one, so the steps build on each other and can't be reordered
// freely.
TEST_F(SceneFixture, AStateChangeShowsTheNewLookAtOnceTheSameLookOrThroughItsTransition) {
    Content("<scene name='s'><scene-state name='a'/><object name='o'>"
            "<object-state name='first' image='red' x='10' y='20' transition-index='3' sound='creak'/>"
            "<object-state name='renamed' image='red' x='10' y='20'>"
            "<interaction action='x' action-type='42'/></object-state>"
            "<object-state name='indexed' image='blue' x='10' y='20' transition-index='3' sound='creak'/>"
            "<object-state name='named' image='red' x='10' y='20' transition='fade' sound='creak'/>"
            "<object-state name='gone' image='red' hide='true' transition='fade'/>"
            "</object></scene>");
    Enter("s");
    SceneObject* object = Object("o");
    // The first appearance: no transition, even though the state has one.
    AnimationWidget* first = object->GetObjectWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mParent, object);
    EXPECT_EQ(object->GetRunningTransition(), nullptr);
    // The first state has both a transition-index and a sound, yet neither is used when the object
    // is first shown.
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(first->mX, 10.0f);
    EXPECT_EQ(first->mWidth, 100);

    // Only the name (and the interactions) differ: the same widget, the new click interaction.
    Become(mUniverse, "o", "renamed");
    // The same pointer, not just an equal look: the image and position did not change, so the
    // widget is kept and whatever its script was doing goes on undisturbed.
    EXPECT_EQ(object->GetObjectWidget(), first);
    EXPECT_EQ(object->GetRunningTransition(), nullptr);
    ASSERT_NE(object->GetClickInteraction(), nullptr);
    EXPECT_EQ(object->GetClickInteraction()->mAction, "x");

    // Transition-index 3 with a sound: the sound, and "object_transition3" over old and new.
    Become(mUniverse, "o", "indexed");
    AnimationWidget* transition = object->GetRunningTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->mScript->mName, "object_transition3");
    // The object already reports the new widget while the transition runs, although the widget is
    // a child of the transition for that time.
    AnimationWidget* indexed = object->GetObjectWidget();
    EXPECT_EQ(transition->mObjects.at("old"), first);
    EXPECT_EQ(transition->mObjects.at("new"), indexed);
    EXPECT_EQ(transition->mObjects.at("item"), object);
    EXPECT_EQ(indexed->mParent, transition);
    EXPECT_EQ(Played(), std::vector<std::string>{"creak"});
    EXPECT_FALSE(object->IsPointVisible(50, 50)); // not while the transition runs
    // Lets the transition run out. The new widget must then move from the transition to the
    // object, or it would go away along with its temporary parent.
    Update(6);
    EXPECT_EQ(object->GetRunningTransition(), nullptr);
    EXPECT_EQ(indexed->mParent, object);
    EXPECT_TRUE(object->IsPointVisible(50, 50));

    // A named transition plays no sound.
    Become(mUniverse, "o", "named");
    ASSERT_NE(object->GetRunningTransition(), nullptr);
    EXPECT_EQ(object->GetRunningTransition()->mScript->mName, "fade");
    // Still the one "creak" from before, although "named" has a sound as well: the sound belongs
    // to the transition chosen by index.
    EXPECT_EQ(Played().size(), 1u);
    Update(6);

    // Into a hidden state: "old" is there, "new" is not.
    AnimationWidget* named = object->GetObjectWidget();
    // The widget was fetched before this change because the object no longer reports it
    // afterwards; from then on it is reached through the transition's "old".
    Become(mUniverse, "o", "gone");
    transition = object->GetRunningTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->mObjects.at("old"), named);
    EXPECT_EQ(transition->mObjects.count("new"), 0u);
    EXPECT_EQ(object->GetObjectWidget(), nullptr);
    Update(6);
    EXPECT_EQ(object->GetRunningTransition(), nullptr);
    // Once hidden, the object must not take the mouse either, or an invisible thing would catch
    // clicks.
    EXPECT_FALSE(object->mMouseVisible);
}

// A trigger has no picture of its own, so its transition gets the trigger itself as "item", with
// "hide-item" telling the script that the item is going away.
TEST_F(SceneFixture, ATriggerIntoAHiddenStateShowsItsTransitionAndStaysVisibleWithoutTakingClicks) {
    Content("<scene name='s'><scene-state name='a'/><trigger name='t'>" + kSquare +
            "<trigger-state name='on'><interaction action='x' action-type='42'/></trigger-state>"
            "<trigger-state name='off' hide='true' transition='fade'/></trigger></scene>");
    Enter("s");
    Trigger* trigger = TriggerNamed("t");
    EXPECT_TRUE(trigger->mMouseVisible);
    Become(mUniverse, "t", "off");
    AnimationWidget* transition = trigger->GetRunningTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->mVariables.at("hide-item"), "1");
    EXPECT_EQ(transition->mObjects.at("item"), trigger);
    EXPECT_EQ(transition->mZOrder, -10000000);
    Update(6);
    // Hidden means something different here than for the mouse: the trigger stays visible as a
    // widget, and what it loses is mouse input, which the lookup at 50,50 confirms.
    EXPECT_TRUE(trigger->mVisible);
    EXPECT_FALSE(trigger->mMouseVisible);
    EXPECT_NE(Manager()->GetWidgetAt(50, 50, nullptr, nullptr), trigger);
}

// Tests when an auto state runs its interaction. wait-for-transition='0' runs it at once, leaving
// the attribute out waits and holds the scene, and '2' waits without a hold. In the waiting cases
// a separate widget stands for the wait until the transition is over.
TEST_F(SceneFixture, AnAutoStateActsAtOnceOrWhenItsTransitionEndsAndANewStateCancelsTheWait) {
    // "next" adds 1 to the offset of "done" at each run, so a missing run and a double one can
    // both be seen.
    const std::string done =
        "<interaction action='x' action-type='42'><effect name='done' state='next'/></interaction>";
    Content(
        "<scene name='s'><scene-state name='a'/><object name='o'>"
        "<object-state name='idle' image='red'/>"
        "<object-state name='now' image='blue' auto='true' transition-index='3' wait-for-transition='0'>" +
        done +
        "</object-state>"
        "<object-state name='blocking' image='red' auto='true' transition-index='3'>" +
        done +
        "</object-state>"
        "<object-state name='quiet' image='blue' auto='true' transition-index='3' wait-for-transition='2'>" +
        done +
        "</object-state>"
        "<object-state name='other' image='red'/></object>"
        "<object name='first'><object-state name='go' image='red' x='500' auto='true'"
        " transition='fade'>" +
        "<interaction action='x' action-type='42'><effect name='first' state='seen'/></interaction>"
        "</object-state><object-state name='seen' image='red' x='500'/></object></scene>");
    // The object "first" moves itself on from "go" to "seen" as soon as the scene is entered,
    // which shows that an interaction may change the very entity whose state is being shown.
    Scene* scene = Enter("s");
    // Shown for the first time: its interaction runs at once, with no transition to wait for.
    EXPECT_EQ(Entry("first").mState, "seen");

    const struct {
        const char* state;
        bool waits;
        bool blocks;
    } cases[] = {{"now", false, false}, {"blocking", true, true}, {"quiet", true, false}};
    // Carries on over the cases, because the entry "done" isn't reset: it reads 1 after "now", 2
    // after "blocking" and 3 after "quiet".
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Goes back to a plain state and lets it settle, so that each case starts with a real
        // change of state and no transition left from the one before.
        Become(mUniverse, "o", "idle");
        Update(6);
        Become(mUniverse, "o", c.state);
        SceneObject* object = Object("o");
        ASSERT_NE(object->GetRunningTransition(), nullptr);
        if (c.waits) {
            // The transition is running and the interaction has not been carried out yet; in the
            // case that doesn't wait, the count has already gone up by now.
            EXPECT_EQ(Entry("done").mOffset, runs);
            ASSERT_NE(object->GetWaitWidget(), nullptr);
            // A blocking wait sits in the host, above the scene, and the quiet one inside its
            // object. The cast gives both branches of the conditional the same pointer type.
            EXPECT_EQ(object->GetWaitWidget()->mParent,
                      c.blocks ? mHostWidget : static_cast<WidgetContainer*>(object));
            EXPECT_EQ(scene->GetInteractiveCount(), c.blocks ? 0 : 1);
            // A blocking wait covers the screen.
            EXPECT_EQ(Manager()->GetWidgetAt(700, 700, nullptr, nullptr) == object->GetWaitWidget(),
                      c.blocks);
            // Ends the transition, which must take the wait away, give back its hold and run the
            // interaction.
            Update(6);
            EXPECT_EQ(object->GetWaitWidget(), nullptr);
            EXPECT_TRUE(HostChildren("wait_for_transition").empty());
        }
        // For "now" this is reached without any Update since the change, so its run has to happen
        // within the change itself.
        EXPECT_EQ(Entry("done").mOffset, ++runs);
        EXPECT_EQ(scene->GetInteractiveCount(), 1);
    }

    // A new state while the blocking wait shows: the wait ends, its hold is given back, and the
    // auto state's interaction never runs.
    Become(mUniverse, "o", "idle");
    Update(6);
    Become(mUniverse, "o", "blocking");
    EXPECT_EQ(scene->GetInteractiveCount(), 0);
    Become(mUniverse, "o", "other");
    // The hold has to come back at the moment of the change: no Update lies between the two. Were
    // it lost, the scene would stay at 0 and take no more clicks.
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
    EXPECT_TRUE(HostChildren("wait_for_transition").empty());
    // Gives the cancelled transition more time than it needed in the cases above, so a late run of
    // its interaction would be noticed.
    Update(10);
    EXPECT_EQ(Entry("done").mOffset, runs);
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
}

// The count has a floor of 1 and reaches 100 for the largest input here. Empty and negative
// rectangles have no usable logarithm, so they must come out as 1 and not as an undefined number.
TEST_F(SceneFixture, SparklesGrowWithTheLogarithmOfTheAreaAndStayDefinedForTinyItems) {
    // The shiny value of 2000000000 still fits a 32-bit int, but twice that does not; the row
    // expects 100 and so rules out a result spoilt by overflow. Rows one and two share a rectangle
    // and differ in shiny alone: 1 gives 1 sparkle, 3 gives 7.
    const struct {
        Rect rect;
        int shiny;
        int sparkles;
    } cases[] = {
        {{0, 0, 316, 100}, 1, 1}, {{0, 0, 316, 100}, 3, 7}, {{0, 0, 3, 3}, 3, 1},
        {{0, 0, 0, 0}, 4, 1},     {{0, 0, -5, 40}, 2, 1},   {{0, 0, 1280, 720}, 2000000000, 100},
        {{0, 0, 100, 10}, 2, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneItem::Sparkles(c.rect, c.shiny), c.sparkles)
            << c.rect.width << "x" << c.rect.height << " shiny " << c.shiny;
}

// The shine is a script that puts its sparks in as children. Holding the scene freezes the script
// and clears the sparks; the release of the last hold starts it from the beginning.
TEST_F(SceneFixture, AShineRunsWhileNothingHoldsTheSceneAndRestartsWhenTheLastHoldEnds) {
    Content("<scene name='s'><scene-state name='a'/><object name='o'>"
            "<object-state name='shiny' image='wide' shiny='3'><interaction action='x' action-type='42'/>"
            "</object-state><object-state name='dull' image='wide'/>"
            "<object-state name='auto' image='wide' shiny='3' auto='true'/></object></scene>",
            "<animation name='shine3'><add id='spark' image='dot'/><persist/></animation>");
    Scene* scene = Enter("s");
    SceneObject* object = Object("o");
    AnimationWidget* shine = object->GetShine();
    ASSERT_NE(shine, nullptr);
    // The number reaches the script as text, and it is worked out from the item's size and its
    // shiny value, as in the table of the test above.
    EXPECT_EQ(shine->mVariables.at("sparkles"), "7");
    EXPECT_EQ(shine->mObjects.at("item"), object);
    EXPECT_EQ(shine->mChildren.size(), 1u);

    // Two holds and one release: the count goes from 1 down to -1 and back to 0, which still means
    // held. A simple on/off flag would have set the shine going again here.
    scene->SetInteractive(false);
    scene->SetInteractive(false);
    scene->SetInteractive(true);
    EXPECT_EQ(scene->GetInteractiveCount(), 0);
    // With every bit of the mask set, all of the widget's flags are taken away, and that is what
    // stops it. A mask of 0 lets it run again.
    EXPECT_EQ(shine->mFlagsRemoveMask, -1);
    EXPECT_TRUE(shine->mChildren.empty());
    // The script begins by adding its spark, so had it still been running, the child would be back
    // after these updates.
    Update(2);
    EXPECT_TRUE(shine->mChildren.empty());

    // Entering a shiny state while held: the shine is there, frozen.
    Become(mUniverse, "o", "dull");
    EXPECT_EQ(object->GetShine(), nullptr);
    Become(mUniverse, "o", "shiny");
    shine = object->GetShine();
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->mFlagsRemoveMask, -1);
    scene->SetInteractive(true);
    EXPECT_EQ(shine->mFlagsRemoveMask, 0);
    // One spark again, which shows the script started afresh: its persist alone would not have
    // brought the spark back.
    EXPECT_EQ(shine->mChildren.size(), 1u);
    // A state that is not clickable has no shine.
    Become(mUniverse, "o", "auto");
    EXPECT_EQ(object->GetShine(), nullptr);
}

// Three ways to be hit: an object by the pixels of its image, an object with trigger='true' by its
// points, and a trigger by its polygon. The points are given in scene coordinates, not relative to
// the object's x and y.
TEST_F(SceneFixture, ObjectsAreHitByTheirPixelsOrTheirPointsAndTriggersByTheirPolygon) {
    Content("<scene name='s'><scene-state name='a'/>"
            "<object name='ring'><object-state name='on' image='ring' x='100' y='100'>"
            "<interaction action='x' action-type='42'/></object-state></object>"
            "<object name='flagged'><object-state name='on' image='red' x='300' y='100' trigger='true'>"
            "<point x='300' y='100'/><point x='400' y='100'/><point x='300' y='200'/>"
            "<interaction action='x' action-type='42'/></object-state></object>"
            "<trigger name='tri'><point x='600' y='100'/><point x='700' y='100'/><point x='600' y='200'/>"
            "<trigger-state name='on'><interaction action='x' action-type='42'/></trigger-state></trigger>"
            "</scene>");
    Enter("s");
    // The ring covers 100 to 159 in both directions, so 160 is the first miss. In the triangle of
    // "flagged", the distances from 300,100 may add up to 100: 310,110 gives 20 and is inside,
    // 390,190 gives 180 and is outside.
    const struct {
        int x, y;
        const char* hit; // the entity under the point, "" for none
    } cases[] = {
        {105, 105, "ring"},    {130, 130, ""}, {159, 159, "ring"}, {160, 160, ""}, // the hole, the edge
        {310, 110, "flagged"}, {390, 190, ""}, // inside its box, outside its points
        {610, 110, "tri"},     {690, 190, ""}, {599, 150, ""},
    };
    for (const auto& c : cases) {
        Widget* hit =
            Manager()->GetWidgetAt(static_cast<float>(c.x), static_cast<float>(c.y), nullptr, nullptr);
        // The lookup can return a widget that is no scene item, or nothing. The cast turns both
        // into null, which counts as "" in the comparison.
        auto* item = dynamic_cast<SceneItem*>(hit);
        EXPECT_EQ(item != nullptr ? item->GetName() : std::string(), c.hit) << c.x << "," << c.y;
    }
}

// An object's centre follows the widget as its script moves it, while a trigger's is the mean of
// its points.
TEST_F(SceneFixture, CentresFollowTheWidgetAndAreSignedMeansForTriggers) {
    Content(
        "<scene name='s'><scene-state name='a'/>"
        "<object name='o'><object-state name='on' image='red' x='100' y='200' animation='drift'/></object>"
        "<trigger name='left'><point x='-10' y='-10'/><point x='-30' y='-10'/><point x='-30' y='-31'/>"
        "<trigger-state name='on'/></trigger>"
        "<trigger name='none'><trigger-state name='on'/></trigger></scene>",
        "<animation name='drift'><set id='self' property='x' value='130'/><persist/></animation>");
    Enter("s");
    const WidgetPoint object = Object("o")->GetCenter();
    EXPECT_EQ(object.x, 180.0f); // moved 30 by its script: 130 - 100 + 100 + 50
    EXPECT_EQ(object.y, 250.0f);
    const WidgetPoint left = TriggerNamed("left")->GetCenter();
    // The mean of -10, -30 and -30 is -23.33, which is cut towards zero; rounding down would give
    // -24. The y values add up to -51 and divide evenly into -17. Negative sums need signed
    // division, since an unsigned one would give a huge number.
    EXPECT_EQ(left.x, -23.0f);
    EXPECT_EQ(left.y, -17.0f);
    // Without points there is nothing to divide by, so the centre must be defined as 0,0.
    const WidgetPoint none = TriggerNamed("none")->GetCenter();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

// The exclude element names a scene-state, not a state of the object. The object's own state stays
// "on" throughout; what changes is whether it is shown.
TEST_F(SceneFixture, AnObjectLeftOutByTheSceneStateIsNotShownAndComesBackWhenItIsIn) {
    Content("<scene name='s'><scene-state name='day'/><scene-state name='night'/>"
            "<object name='o'><exclude state='night'/>"
            "<object-state name='on' image='red' shiny='1'><interaction action='x' action-type='42'/>"
            "</object-state></object>"
            "<object name='plain'><object-state name='on' image='blue' x='200'/></object>"
            "<object name='big'><object-state name='on' image='red' x='400' scale='2'/></object></scene>");
    Enter("s");
    SceneObject* object = Object("o");
    ASSERT_NE(object->GetObjectWidget(), nullptr);
    EXPECT_TRUE(object->mMouseVisible);
    // A state without "scale" is drawn at natural size.
    EXPECT_EQ(Object("plain")->GetObjectWidget()->mScaleX, 1.0f);
    EXPECT_EQ(Object("big")->GetObjectWidget()->mScaleX, 2.0f);

    Become(mUniverse, "s", "night");
    // While left out, the object has no widget, no shine and no mouse input, so the lookup at
    // 50,50 finds no scene item in its place.
    EXPECT_EQ(object->GetObjectWidget(), nullptr);
    EXPECT_EQ(object->GetShine(), nullptr);
    EXPECT_FALSE(object->mMouseVisible);
    EXPECT_EQ(dynamic_cast<SceneItem*>(Manager()->GetWidgetAt(50, 50, nullptr, nullptr)), nullptr);

    // Everything that the exclusion took away has to be built again: a widget with the object as
    // its parent, the shine, and the mouse input that makes the last lookup find it.
    Become(mUniverse, "s", "day");
    ASSERT_NE(object->GetObjectWidget(), nullptr);
    EXPECT_EQ(object->GetObjectWidget()->mParent, object);
    EXPECT_EQ(object->GetRunningTransition(), nullptr);
    EXPECT_TRUE(object->mMouseVisible);
    EXPECT_NE(object->GetShine(), nullptr);
    EXPECT_EQ(Manager()->GetWidgetAt(50, 50, nullptr, nullptr), object);
}

// Coming back into view is not the same as changing state. The test tells apart an entity never
// seen before (ghost), one changed while out of sight (lamp and door) and one that is just as it
// was when last shown (clock).
TEST_F(SceneFixture, BackFromAnExclusionANewStatePlaysInFullAndAnUnchangedOneShowsQuietly) {
    // Each auto state counts its runs in an entry of its own ("next" on it).
    const auto counting = [](const std::string& counter) {
        // A counter per entity is needed because several auto states run on the same switch of the
        // scene-state, and one shared count couldn't tell whose action ran.
        return "<interaction action='x' action-type='42'><effect name='" + counter +
               "' state='next'/></interaction>";
    };
    Content("<scene name='s'><scene-state name='day'/><scene-state name='night'/>"
            "<object name='clock'><exclude state='night'/>"
            "<object-state name='ticking' image='red' auto='true' wait-for-transition='0'"
            " transition-index='3'>" +
            counting("clock_runs") +
            "</object-state></object>"
            "<object name='lamp'><exclude state='night'/>"
            "<object-state name='off' image='red' x='200'/>"
            "<object-state name='lit' image='blue' x='200' auto='true' wait-for-transition='0'"
            " transition-index='3' sound='creak'>" +
            counting("lamp_runs") +
            "</object-state></object>"
            "<object name='ghost'><exclude state='day'/>"
            "<object-state name='appear' image='blue' x='400' auto='true' wait-for-transition='0'"
            " transition='fade'>" +
            counting("ghost_runs") +
            "</object-state></object>"
            "<trigger name='door'><exclude state='night'/>"
            "<point x='600' y='0'/><point x='700' y='0'/><point x='700' y='100'/><point x='600' y='100'/>"
            "<trigger-state name='shut'/>"
            "<trigger-state name='open' auto='true' wait-for-transition='0' transition='fade'>" +
            counting("door_runs") + "</trigger-state></trigger></scene>");
    Enter("s");
    SceneObject* clock = Object("clock");
    SceneObject* lamp = Object("lamp");
    SceneObject* ghost = Object("ghost");
    Trigger* door = TriggerNamed("door");
    // The clock's action ran on entering the scene. This 1 is the value that must still stand
    // after the exclusion.
    EXPECT_EQ(Entry("clock_runs").mOffset, 1);
    // The ghost is left out by day, so entering the scene does not count as its first showing.
    EXPECT_EQ(ghost->GetObjectWidget(), nullptr);

    // The ghost is first seen after its exclusion: its transition and its action.
    Become(mUniverse, "s", "night");
    ASSERT_NE(ghost->GetObjectWidget(), nullptr);
    ASSERT_NE(ghost->GetRunningTransition(), nullptr);
    EXPECT_EQ(ghost->GetRunningTransition()->mObjects.at("new"), ghost->GetObjectWidget());
    // The run happens within the change, as wait-for-transition is '0', even though the ghost's
    // transition is still playing.
    EXPECT_EQ(Entry("ghost_runs").mOffset, 1);
    // Changed while left out: nothing shows yet.
    Become(mUniverse, "lamp", "lit");
    Become(mUniverse, "door", "open");
    // The universe has the new states already, but the items on screen must not act on them yet;
    // they catch up when the scene-state lets them in again.
    EXPECT_EQ(lamp->GetObjectWidget(), nullptr);
    EXPECT_EQ(lamp->GetRunningTransition(), nullptr);
    EXPECT_EQ(door->GetRunningTransition(), nullptr);
    EXPECT_EQ(Entry("lamp_runs").mOffset, 0);
    EXPECT_EQ(Entry("door_runs").mOffset, 0);
    // Time passes while lamp and door are out of sight, so a delayed run or a sound would have
    // happened before the scene changes back.
    Update(6);

    // This one change shows clock, lamp and door again, and leaves out the ghost.
    Become(mUniverse, "s", "day");
    // Unchanged: shown again, with neither its transition nor its action.
    ASSERT_NE(clock->GetObjectWidget(), nullptr);
    EXPECT_EQ(clock->GetObjectWidget()->mParent, clock);
    EXPECT_EQ(clock->GetRunningTransition(), nullptr);
    EXPECT_EQ(Entry("clock_runs").mOffset, 1);
    // Changed: the new state's transition (with its sound, no "old": nothing was shown) and
    // its action.
    AnimationWidget* transition = lamp->GetRunningTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->mScript->mName, "object_transition3");
    EXPECT_EQ(transition->mObjects.at("new"), lamp->GetObjectWidget());
    EXPECT_EQ(transition->mObjects.count("old"), 0u);
    // The list covers the whole test, so a single "creak" also proves that the lamp was silent
    // when it changed at night.
    EXPECT_EQ(Played(), std::vector<std::string>{"creak"});
    EXPECT_EQ(Entry("lamp_runs").mOffset, 1);
    ASSERT_NE(door->GetRunningTransition(), nullptr);
    EXPECT_EQ(door->GetRunningTransition()->mScript->mName, "fade");
    EXPECT_EQ(Entry("door_runs").mOffset, 1);
    // Lets the transitions end. That end hands the lamp its widget, but must not run the two
    // actions a second time, as they ran when the states were shown.
    Update(6);
    EXPECT_EQ(lamp->GetObjectWidget()->mParent, lamp);
    EXPECT_EQ(Entry("lamp_runs").mOffset, 1);
    EXPECT_EQ(Entry("door_runs").mOffset, 1);
}

// Signals from two kinds of script: those of an object's own animation reach the rain and the HUD,
// and "get-new-objects" in a transition makes the objects of the new widget its own.
TEST_F(SceneFixture, AnObjectsAnimationCallsForRainAndATransitionTakesTheNewWidgetsObjects) {
    Content("<scene name='s'><scene-state name='a'/><object name='o'>"
            "<object-state name='on' image='red' y='40' animation='rainy'/>"
            "<object-state name='lit' image='blue' transition='take' animation='glowing'/>"
            "<object-state name='dark' hide='true' transition='take'/></object></scene>",
            "<animation name='rainy'><signal message='rain-far'/><signal "
            "message='hide-hud'/><persist/></animation>"
            "<animation name='glowing'><add id='glow' image='dot'/><persist/></animation>"
            "<animation name='take'><signal message='get-new-objects'/><pause time='4'/></animation>");
    Enter("s");
    SceneObject* object = Object("o");
    // The 40 matches the y of the object's state. One entry in the list means that "hide-hud" made
    // no rain.
    EXPECT_EQ(mRain.mMade, std::vector<std::string>{"2@40"});
    // The script "rainy" adds nothing itself, so this one child is the rain, placed inside the
    // object's widget.
    EXPECT_EQ(object->GetObjectWidget()->mChildren.size(), 1u);
    // The HUD hears both messages in the order the script sends them, including the one that also
    // makes rain.
    EXPECT_EQ(mHud.mEvents, (std::vector<std::string>{"rain-far", "hide-hud"}));

    Become(mUniverse, "o", "lit");
    AnimationWidget* transition = object->GetRunningTransition();
    ASSERT_NE(transition, nullptr);
    // Asserted before the at() below, which would throw if the name were missing.
    ASSERT_EQ(transition->mObjects.count("glow"), 1u);
    // The same widget and not a copy, so what the transition does to "glow" happens to the one the
    // object keeps afterwards.
    EXPECT_EQ(transition->mObjects.at("glow"), object->GetObjectWidget()->mObjects.at("glow"));
    EXPECT_EQ(transition->mObjects.at("item"), object); // the object widget's "item" is the same
    Update(6);

    // Into a hidden state there is no new widget to take objects from.
    Become(mUniverse, "o", "dark");
    ASSERT_NE(object->GetRunningTransition(), nullptr);
    // The transition still sends its signal here; with no new widget, the request has to pass
    // without effect. "glow" belonged to the old look and must not be taken in its place.
    EXPECT_EQ(object->GetRunningTransition()->mObjects.count("glow"), 0u);
    Update(6);
}
