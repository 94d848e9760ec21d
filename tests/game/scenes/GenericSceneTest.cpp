// The entity widgets of a scene: their order on the screen and under the mouse, their removal
// during a refresh, the item offers, and the script words that name entities.
#include "tests/game/scenes/SceneTestSupport.h"

namespace {

using scenetest::SceneFixture;

// An interaction whose only work is to record which entity ran it.
std::string Records(const std::string& who) {
    return "<interaction action='x' action-type='99'><effect name='hit' state='" + who + "'/></interaction>";
}

} // namespace

TEST_F(SceneFixture, TheFirstEntityOfTheFileIsDrawnOnTopAndTakesTheClick) {
    Content("<scene name='s'><scene-state name='a' background='bg'/>"
            "<object name='first'><object-state name='on' image='red' x='100' y='100'>" +
            Records("first") +
            "</object-state></object>"
            "<object name='last'><object-state name='on' image='blue' x='150' y='150'>" +
            Records("last") + "</object-state></object></scene>");
    Scene* scene = Enter("s");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->mImage, nullptr);
    EXPECT_EQ(scene->mDrawMode, 7);
    std::unique_ptr<::Image> picture(Manager()->RenderToImage(scene));

    const std::uint32_t* bits = picture->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[10 * 1280 + 10], 0xFF204060u);   // the background, copied
    EXPECT_EQ(bits[160 * 1280 + 160], 0xFFFF0000u); // the overlap shows the first entity
    EXPECT_EQ(bits[220 * 1280 + 220], 0xFF0000FFu);

    Click(160, 160);
    EXPECT_EQ(Entry("hit").mState, "first");
    Click(220, 220);
    EXPECT_EQ(Entry("hit").mState, "last");
    Click(400, 400); // nothing there
    EXPECT_EQ(Entry("hit").mState, "last");
}

TEST_F(SceneFixture, EntitiesGoneInOneRefreshAreAllRemovedAndNoneBetweenIsSkipped) {
    const std::string trigger = "<point x='0' y='0'/><point x='50' y='0'/><point x='50' y='50'/>"
                                "<trigger-state name='here'/><trigger-state name='moved'/>";
    // Created from the last of the file: the list holds c, b, a, keep.
    Content("<scene name='s'><scene-state name='a'/>"
            "<trigger name='keep'>" +
            trigger + "</trigger><trigger name='a'>" + trigger + "</trigger><trigger name='b'>" + trigger +
            "</trigger><trigger name='c'>" + trigger + "</trigger></scene>");
    mUniverse.mEntityStates["b"] = {Universe::kGone, 0};
    mUniverse.mEntityStates["c"] = {Universe::kGone, 0};
    Scene* scene = Enter("s");
    ASSERT_EQ(scene->GetTriggers().size(), 2u);
    EXPECT_EQ(scene->GetTriggers()[0]->GetName(), "a");
    EXPECT_EQ(scene->GetTriggers()[1]->GetName(), "keep");

    // The same in play: both go, and the one after them still takes its new state.
    mUniverse.mEntityStates["keep"] = {"moved", 0};
    mUniverse.ApplyEffects({{"a", Universe::kGone}}, true);
    ASSERT_EQ(scene->GetTriggers().size(), 1u);
    EXPECT_EQ(scene->GetTriggers()[0]->GetTriggerState()->mName, "moved");
    Update();
    EXPECT_EQ(TriggerNamed("a"), nullptr);
}

TEST_F(SceneFixture, OffersItemsComparesTheWholeListAgainstTheStateNowShown) {
    Content("<scene name='s'><scene-state name='a'/>"
            "<object name='basket'><object-state name='full' image='red'>"
            "<interaction action='rope, oil_can' action-type='8'/></object-state>"
            "<object-state name='empty' image='red'/></object></scene>");
    Scene* scene = Enter("s");
    // Never changed: its first state is the one that gives.
    mUniverse.mEntityStates.erase("basket");
    EXPECT_TRUE(scene->OffersItems("rope, oil_can"));
    EXPECT_FALSE(scene->OffersItems("rope"));
    EXPECT_FALSE(scene->OffersItems("rope,oil_can"));

    const struct {
        EntityStateEntry entry;
        bool offers;
    } cases[] = {{{"empty", 0}, false},
                 {{"full", 0}, true},
                 {{"empty", -1}, true},
                 {{"full", 1}, false},
                 {{"unknown", 0}, false}};
    for (const auto& c : cases) {
        mUniverse.mEntityStates["basket"] = c.entry;
        EXPECT_EQ(scene->OffersItems("rope, oil_can"), c.offers) << c.entry.mState << " " << c.entry.mOffset;
    }
}

TEST_F(SceneFixture, TheSceneScriptNamesEntitiesAndForgetsThemWhenTheyAreGone) {
    Content("<scene name='s'><scene-state name='a' animation='names'/>"
            "<object name='door'><object-state name='shut' image='red'/></object>"
            "<object name='ghost'><object-state name='away' image='red' hide='true'/></object>"
            "<trigger name='gate'><point x='0' y='0'/><trigger-state name='t'/></trigger></scene>",
            // The state's script starts before the entities take their states: it names them
            // a step later.
            "<animation name='names'><pause time='1'/><scene-object id='door'/><scene-object id='ghost'/>"
            "<scene-object id='nobody'/><scene-trigger id='gate'/><scene-trigger "
            "id='door'/><persist/></animation>");
    Scene* scene = Enter("s");
    Update(2);
    const auto& objects = scene->mObjects;

    ASSERT_EQ(objects.count("door"), 1u);
    EXPECT_EQ(objects.at("door"), Object("door"));
    EXPECT_EQ(objects.at("door-object"), Object("door")->GetObjectWidget());
    EXPECT_EQ(objects.at("ghost"), Object("ghost"));
    EXPECT_EQ(objects.count("ghost-object"), 0u); // hidden: no widget
    EXPECT_EQ(objects.count("nobody"), 0u);
    EXPECT_EQ(objects.at("gate"), TriggerNamed("gate"));
    EXPECT_EQ(objects.count("door") + objects.count("gate"), 2u); // "scene-trigger" found no trigger "door"

    mUniverse.ApplyEffects({{"door", Universe::kGone}}, true);
    Update(2);
    EXPECT_EQ(scene->mObjects.count("door"), 0u);
    EXPECT_EQ(scene->mObjects.count("door-object"), 0u);
}
