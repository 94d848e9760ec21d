/*
 * Feeds small XML documents to the SceneStats reader and checks what lands in the global table
 * gSceneDefinitions, from entities and their defaults to the preload sets of each scene state and
 * the counts for the loading bar. Each test sets up its documents in a GameDataFixture and then
 * constructs a SceneStats, whose argument chooses between reading the count alone (true) and a
 * full read (false). The reading is done in the constructor, so whatever it consults, such as
 * scripts or the step hook, must be in place before that line.
 */
#include "game/shell/SceneStats.h"

#include "game/shell/GameLoadingSteps.h"
#include "game/shell/MinigameDefinitions.h"
#include "tests/game/shell/GameDataFixture.h"

namespace {

using Names = std::set<std::string>;

// Global because the hook is a plain function pointer with no object to count in; the test zeroes
// it before installing the hook.
int gSteps = 0;
void CountStep() {
    ++gSteps;
}

// A library script that names one sound.
void DefineSoundScript(const std::string& name, const std::string& sound) {
    Script script;
    script.mName = name;
    // This reference points into script, so it must be finished with before the move below.
    ScriptCommand& command = script.mCommands.emplace_back();
    command.mWord = "sound";
    command.mAttributes["name"] = sound;
    StoreScript(std::move(script));
}

// Looks up a state by its order in the document. Callers must name a scene that was read and an
// index below its number of states. The reference points into the global table, so it must not be
// used after another full read, which empties that table.
const SceneStateRecord& State(const std::string& scene, size_t index) {
    const SceneRecord* record = FindSceneDefinition(scene);
    EXPECT_NE(record, nullptr);
    EXPECT_LT(index, record->mStates.size());
    return record->mStates[index];
}

} // namespace

TEST(SceneStats, EntitiesTheirDefaultsAndElementsWithoutOwners) {
    // The "orphan" elements and the 9,9 points sit where no owner takes them: a state or object
    // outside a scene, or a point directly under a scene or an object. None may show up in the
    // results below.
    GameDataFixture data("scenes-entities", {{"scenes.xml", R"(<scenes count="1">
  <scene-state name="orphan"/><object name="orphan"/>
  <scene name="s">
    <interaction action="orphan"/><effect name="orphan"/><point x="9" y="9"/>
    <object name="o" locked="1" lock-points="true" local-changes="TRUE">
      <point x="9" y="9"/><effect name="x"/>
      <object-state name="a" image="img" x="0x10" y="-4" angle="12.5" scale="2" center-x="1.5" center-y="-2"
                    flipped="1" frame="3" blend="2" trigger="true" hide="1" auto="1" clickthrough="1" shiny="4"
                    transition="t" transition-index="5" wait-for-transition="0" sound="snd">
        <point x="1" y="2"/><point x="3" y="4"/>
        <interaction inventory="*" action="go" use-inventory="false" hold-inventory="1" cursor="7"
                     action-type="0" character="2" retain="1" blocking="1" sound="isnd" transition="tr">
          <effect name="door" state="open"/><effect name="use" state="rope"/>
        </interaction>
        <interaction/>
      </object-state>
      <object-state name="b"/>
      <exclude state="night"/>
    </object>
    <object name="hidden" visible="false"/>
    <trigger name="t" visible="0">
      <point x="0" y="0"/>
      <trigger-state name="ts"><point x="5" y="0"/><interaction action="talk" action-type="3"/></trigger-state>
      <point x="5" y="5"/>
      <exclude state="day"/>
    </trigger>
  </scene>
</scenes>)"}});
    SceneStats stats(false);

    ASSERT_EQ(gSceneDefinitions.size(), 1u);
    const SceneRecord& scene = gSceneDefinitions[0];
    EXPECT_EQ(scene.mName, "s");
    EXPECT_TRUE(scene.mStates.empty());
    // The object outside the scene is dropped, leaving o, hidden and t in document order.
    ASSERT_EQ(scene.mEntities.size(), 3u);

    const SceneEntity& o = scene.mEntities[0];
    EXPECT_EQ(o.mType, SceneEntity::kObject);
    EXPECT_EQ(o.Name(), "o");
    EXPECT_TRUE(o.mObjectLocked && o.mObjectLockPoints && o.mObjectVisible);
    // Both "1" and "true" read as true above, but "TRUE" does not: the word is case-sensitive.
    EXPECT_FALSE(o.mObjectLocalChanges);
    EXPECT_EQ(o.mObjectExcluded, Names{"night"});
    ASSERT_EQ(o.mObjectStates.size(), 2u);
    const ObjectState& a = o.mObjectStates[0];
    EXPECT_EQ(a.mName, "a");
    EXPECT_EQ(a.mImage, "img");
    // A 0x prefix is honoured, so "0x10" gives 16 rather than 0 or 10.
    EXPECT_EQ(a.mX, 16);
    EXPECT_EQ(a.mY, -4);
    // 12.5 and the other fractions here are exact in binary, so plain equality works on the
    // floats.
    EXPECT_EQ(a.mAngle, 12.5f);
    EXPECT_EQ(a.mScale, 2.0f);
    EXPECT_EQ(a.mCenterX, 1.5f);
    EXPECT_EQ(a.mCenterY, -2.0f);
    EXPECT_TRUE(a.mFlipped && a.mTrigger && a.mHide && a.mAuto && a.mClickthrough);
    EXPECT_EQ(a.mFrame, 3);
    EXPECT_EQ(a.mBlend, 2);
    EXPECT_EQ(a.mShiny, 4);
    EXPECT_EQ(a.mTransition, "t");
    EXPECT_EQ(a.mTransitionIndex, 5);
    // Zero is given explicitly because the default is 1, as state b shows further down.
    EXPECT_EQ(a.mWaitForTransition, 0);
    EXPECT_EQ(a.mSound, "snd");
    EXPECT_EQ(a.mPoints, (std::vector<IntPoint>{{1, 2}, {3, 4}}));
    // The bare interaction element has no attributes and is still stored, as the second entry.
    ASSERT_EQ(a.mInteractions.size(), 2u);
    const Interaction& go = a.mInteractions[0];
    EXPECT_EQ(go.mInventory, "*");
    EXPECT_EQ(go.mAction, "go");
    EXPECT_FALSE(go.mUseInventory);
    EXPECT_TRUE(go.mHoldInventory && go.mRetain && go.mBlocking);
    EXPECT_EQ(go.mCursor, 7);
    EXPECT_EQ(go.mActionType, 0);
    EXPECT_EQ(go.mCharacter, 2);
    EXPECT_EQ(go.mSound, "isnd");
    EXPECT_EQ(go.mTransition, "tr");
    EXPECT_EQ(go.mEffects, (std::vector<EntityEffect>{{"door", "open"}, {"use", "rope"}}));
    // Defaults of an interaction and a state.
    EXPECT_TRUE(a.mInteractions[1].mUseInventory);
    const ObjectState& b = o.mObjectStates[1];
    EXPECT_EQ(b.mWaitForTransition, 1);
    // A state without a scale holds 0, not 1, so code that uses mScale has to expect zero.
    EXPECT_EQ(b.mScale, 0.0f);
    EXPECT_TRUE(b.mInteractions.empty());

    EXPECT_FALSE(scene.mEntities[1].mObjectVisible);

    const SceneEntity& t = scene.mEntities[2];
    EXPECT_EQ(t.mType, SceneEntity::kTrigger);
    EXPECT_EQ(t.Name(), "t");
    EXPECT_FALSE(t.mTriggerVisible);
    EXPECT_EQ(t.mTriggerExcluded, Names{"day"});
    // Objects and triggers share one struct with separate fields, so a trigger's exclusions must
    // not leak into the object's set.
    EXPECT_TRUE(t.mObjectExcluded.empty());
    // A point inside a trigger-state belongs to the trigger's polygon.
    EXPECT_EQ(t.mTriggerPolygon, (std::vector<IntPoint>{{0, 0}, {5, 0}, {5, 5}}));
    ASSERT_EQ(t.mTriggerStates.size(), 1u);
    EXPECT_EQ(t.mTriggerStates[0].mInteractions.size(), 1u);
}

TEST(SceneStats, PreloadSetsFollowExclusionsUntilATransitionThenUniteAtTheSceneEnd) {
    GameDataFixture data("scenes-preload", {{"scenes.xml", R"(<scenes count="2">
  <scene name="plain">
    <object name="early"><object-state image="early_img"/></object>
    <scene-state name="day" background="bg_day"/>
    <scene-state name="night" background=""/>
    <object name="lamp"><exclude state="day"/><object-state image="lamp_img" sound="hum"/></object>
    <trigger name="gate"><trigger-state sound="creak"/><exclude state="nowhere"/></trigger>
    <object name="blank"><object-state/></object>
  </scene>
  <scene name="dusk">
    <scene-state name="a" background="bg_a"/>
    <object name="before"><exclude state="a"/><object-state image="before_img"/></object>
    <scene-state name="b" background="bg_b" transition="falls"/>
    <object name="after"><exclude state="a"/><object-state image="after_img"/></object>
    <scene-state name="c" background="bg_c"/>
  </scene>
</scenes>)"}});
    SceneStats stats(false);

    // An entity before any scene-state reaches none; an excluded one skips its state; an
    // empty image name is listed too.
    EXPECT_EQ(State("plain", 0).mPreload.mImages, (Names{"bg_day", ""}));
    // "gate" excludes a state that does not exist, which has no effect, so creak reaches both day
    // and night.
    EXPECT_EQ(State("plain", 0).mPreload.mSounds, Names{"creak"});
    EXPECT_EQ(State("plain", 1).mPreload.mImages, (Names{"", "lamp_img"}));
    EXPECT_EQ(State("plain", 1).mPreload.mSounds, (Names{"creak", "hum"}));

    // Once a transition was read, entities go to the first state only; the scene's end gives
    // every state the union. What was excluded from the only state before that is in none.
    const Names dusk = {"bg_a", "bg_b", "bg_c", "after_img"};
    // State b carries the transition, so "after" goes to state a even though it excludes a, and
    // the final union spreads after_img to all three. "before" was read when a was the only state
    // and excluded it, so before_img appears nowhere.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(State("dusk", i).mPreload.mImages, dusk) << i;
}

TEST(SceneStats, AssetNamesOfScriptsSoundsAndActionsByType) {
    GameDataFixture data("scenes-assets", {{"scenes.xml", R"(<scenes count="1"><scene name="s">
  <scene-state name="only" animation="anim" transition="" minigame="embedded"/>
  <object name="o">
    <object-state image="i" animation="state_anim" transition="state_trans">
      <interaction action="next_scene" action-type="0" transition="move" sound="s0"/>
      <interaction action="next_scene" action-type="0"/>
      <interaction action="hog" action-type="1" transition="move_too"/>
      <interaction action="v3" action-type="3"/>
      <interaction action="v4" action-type="4"/>
      <interaction action="v5" action-type="5"/>
      <interaction action="v6" action-type="6"/>
      <interaction action="act" action-type="7"/>
      <interaction action="no_such_script" action-type="7"/>
      <interaction action="" action-type="4" sound="only_sound" transition="move_unused"/>
    </object-state>
  </object>
</scene></scenes>)"}});
    // move_too and move_unused get scripts as well, so that their sounds missing below proves the
    // transition was not followed, not merely that no script was found.
    for (const char* name : {"anim", "state_anim", "state_trans", "move", "move_too", "act", "move_unused"})
        DefineSoundScript(name, std::string(name) + "_snd");
    // The scene state names this minigame, so the voice in its script has to turn up among the
    // state's voices.
    Script& embedded = gMinigameScripts["embedded"];
    embedded.mName = "embedded";
    embedded.mCommands.emplace_back().mWord = "voice";
    embedded.mCommands.back().mAttributes["name"] = "embedded_voice";

    SceneStats stats(false);
    const AssetTables& preload = State("s", 0).mPreload;
    EXPECT_EQ(preload.mImages, (Names{"", "i"}));
    // With type 0 the transition names a script, so "move" gives move_snd; with type 7 the action
    // itself does, so "act" gives act_snd, while no_such_script adds nothing. An interaction's own
    // sound counts for type 4 as well as type 0, even when the action is empty.
    EXPECT_EQ(preload.mSounds, (Names{"anim_snd", "state_anim_snd", "state_trans_snd", "move_snd", "s0",
                                      "act_snd", "only_sound"}));
    // Types 3, 4 and 5 use the action as a voice name, type 6 does not, and an empty action adds
    // no empty voice.
    EXPECT_EQ(preload.mVoices, (Names{"v3", "v4", "v5", "embedded_voice"}));
    EXPECT_TRUE(embedded.mAssets.mCollected);
}

TEST(SceneStats, CountOnlyReadsTheRootCountAndTouchesNothing) {
    GameDataFixture data(
        "scenes-count", {{"scenes.xml", R"(<scenes count="7"><scene name="a"/><scene name="b"/></scenes>)"}});
    // Planted entry: it must survive the count and be gone after the full read.
    gSceneDefinitions.emplace_back().mName = "kept";
    gSteps = 0;
    SetGameLoadingStepHook(&CountStep);
    SceneStats counted(true);
    // The number comes from the count attribute, not from the two scenes actually present.
    EXPECT_EQ(counted.mCount, 7);
    EXPECT_EQ(gSteps, 0);
    ASSERT_EQ(gSceneDefinitions.size(), 1u);
    EXPECT_EQ(gSceneDefinitions[0].mName, "kept");

    // A full read empties the table first and takes one step per scene.
    SceneStats full(false);
    SetGameLoadingStepHook(nullptr);
    // Steps follow the two scenes read, not the declared count of 7.
    EXPECT_EQ(gSteps, 2);
    ASSERT_EQ(gSceneDefinitions.size(), 2u);
    EXPECT_EQ(FindSceneDefinition("kept"), nullptr);
    // The lookup returns a pointer into the table itself, not to a copy.
    EXPECT_EQ(FindSceneDefinition("b"), &gSceneDefinitions[1]);
    EXPECT_EQ(FindSceneDefinition("B"), nullptr);
}

TEST(SceneStats, ARootWithoutCountCountsNothing) {
    GameDataFixture data("scenes-no-count", {{"scenes.xml", "<scenes><scene name=\"a\"/></scenes>"}});
    EXPECT_EQ(SceneStats(true).mCount, 0);
}

TEST(SceneStats, TheLoadingBarShareAddsTheThreeCountsAndFourWithinAnInt) {
    {
        // There is no hiddenobject.xml here, so its count is 0 and the total is 5 + 0 + 2 + 4 =
        // 11. The block ends this fixture before the next one is set up.
        GameDataFixture data("scenes-bar-share", {{"scenes.xml", "<scenes count=\"5\"/>"},
                                                  {"minigames.xml", "<scenes count=\"2\"/>"}});
        int counts[3] = {};
        EXPECT_EQ(CountGameLoadSteps(counts), 11);
        EXPECT_EQ(counts[0], 5);
        EXPECT_EQ(counts[1], 0);
        EXPECT_EQ(counts[2], 2);
    }
    const std::string huge = "<scenes count=\"2147483647\"/>";
    GameDataFixture data("scenes-bar-huge",
                         {{"scenes.xml", huge}, {"hiddenobject.xml", huge}, {"minigames.xml", huge}});
    // Three times the largest int plus four would overflow, so the sum stops at 2147483647.
    EXPECT_EQ(CountGameLoadSteps(), 2147483647);
}
