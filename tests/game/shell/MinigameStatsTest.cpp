/*
 * Covers minigame data from the XML files to the finished list of assets a minigame needs.
 * MinigameStats fills the scene records and MinigameScriptStats the scripts of the same names.
 * CollectMinigameResources then joins the two, follows each record's next minigame and calls the
 * collector registered for the minigame's type. The collector here counts its calls, which is how
 * the tests tell a fresh collection from a reused one. The tables, the collector registration and
 * the counter are global, so the tests set them up and reset them around their own use.
 */
#include "game/shell/MinigameStats.h"

#include "game/shell/MinigameResources.h"
#include "game/shell/MinigameScriptStats.h"
#include "tests/game/shell/GameDataFixture.h"

#include <functional>
#include <pthread.h>

namespace {

using Names = std::set<std::string>;
using Attributes = std::map<std::string, std::string>;

// Shared by the tests that register CollectPuzzle; each sets it to zero before its first
// collection.
int gCollectorCalls = 0;
void CollectPuzzle(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out) {
    ++gCollectorCalls;
    // The name comes from the command at the given index, so the script "a", whose first command
    // carries name="a", yields "puzzle_a". Both at() calls throw if the index or the attribute is
    // missing.
    out.mImages.insert("puzzle_" + commands.at(index).mAttributes.at("name"));
}

// Runs the work on a thread with a stack of 256 KB, and waits for it.
void RunOnSmallStack(const std::function<void()>& work) {
    // The assertions below return only from this helper, not from the test that called it.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes, so
    // the work itself travels through the void pointer.
    const auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    // The thread uses the caller's function object by address, so it has to finish before this
    // function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

TEST(MinigameStats, RecordsTheirOwnEffectsAndEntities) {
    GameDataFixture data("minigames-records", {{"minigames.xml", R"(<scenes count="2">
  <scene name="dial" minigame="dial-puzzle" background="bg" animation="anim" music="m" text="intro"
         next-minigame="after" x="0" y="100" auto-start="true">
    <effect name="door" state="open"/>
    <object name="knob">
      <object-state image="knob_img" sound="click">
        <interaction action="turn" action-type="7"><effect name="knob" state="next"/></interaction>
      </object-state>
    </object>
  </scene>
  <scene name="plain"/>
</scenes>)"}});
    // The script has to be in the cache before the records are read, because the scene's preload
    // set takes in the sounds of the animation it names.
    Script anim;
    anim.mName = "anim";
    anim.mCommands.emplace_back().mWord = "sound";
    anim.mCommands.back().mAttributes["name"] = "anim_snd";
    StoreScript(std::move(anim));
    MinigameStats stats(false);

    ASSERT_EQ(gMinigameDefinitions.size(), 2u);
    const MinigameSceneRecord* dial = FindMinigameScene("dial");
    // Asserting the exact address also rules out null before the pointer is used below.
    ASSERT_EQ(dial, &gMinigameDefinitions[0]);
    EXPECT_EQ(dial->mMinigame, "dial-puzzle");
    EXPECT_EQ(dial->mBackground, "bg");
    EXPECT_EQ(dial->mAnimation, "anim");
    EXPECT_EQ(dial->mMusic, "m");
    EXPECT_EQ(dial->mText, "intro");
    EXPECT_EQ(dial->mNextMinigame, "after");
    EXPECT_EQ(dial->mX, 0);
    EXPECT_EQ(dial->mY, 100);
    EXPECT_TRUE(dial->mAutoStart);
    // Only the effect directly inside the scene is the record's.
    EXPECT_EQ(dial->mEffects, (std::vector<EntityEffect>{{"door", "open"}}));
    ASSERT_EQ(dial->mEntities.size(), 1u);
    EXPECT_EQ(dial->mEntities[0].mObjectStates[0].mInteractions[0].mEffects,
              (std::vector<EntityEffect>{{"knob", "next"}}));
    EXPECT_EQ(dial->mPreload.mImages, (Names{"bg", "knob_img"}));
    // "anim_snd" comes by way of the animation's script and "click" from the object state. The
    // scene's music "m" is not listed among the sounds.
    EXPECT_EQ(dial->mPreload.mSounds, (Names{"anim_snd", "click"}));
    EXPECT_FALSE(gMinigameDefinitions[1].mAutoStart);
    // Names are matched with regard to case.
    EXPECT_EQ(FindMinigameScene("Dial"), nullptr);
    EXPECT_EQ(MinigameStats(true).mCount, 2);
}

TEST(MinigameScriptStats, TheFirstCommandCarriesEveryAttributeAndChildrenNestWithBlocks) {
    GameDataFixture data("minigame-scripts", {{"minigame-scripts.xml", R"(<minigames>
  <stray>ignored</stray>
  <minigame name="tiles" rows="3" if="ready" unless="done">
    loose text
    <tile x="1" if="a" unless="b" />
    <row y="2"><tile x="3">block one</tile><tile x="4">first<mark/>second</tile></row>
    <solution>1 2 3</solution>
  </minigame>
  <minigame name="redone"><old/></minigame>
  <minigame name="redone"><new/></minigame>
</minigames>)"}});
    MinigameScriptStats stats;

    // Five elements stand below the root or repeat a name, yet only "tiles" and "redone" become
    // scripts: the stray element is passed over and the repeated name shares one entry.
    ASSERT_EQ(gMinigameScripts.size(), 2u);
    const MinigameScript* tiles = FindMinigameScript("tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->mName, "tiles");
    const std::vector<ScriptCommand>& commands = tiles->mCommands;
    // The four are the minigame element itself, the tile, the row and the solution. The loose text
    // between them makes no command.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].mWord, "minigame");
    EXPECT_EQ(commands[0].mAttributes,
              (Attributes{{"name", "tiles"}, {"rows", "3"}, {"if", "ready"}, {"unless", "done"}}));
    // On the minigame element "if" and "unless" stay ordinary attributes. On the commands inside
    // it they are taken out of the attributes and kept as condition texts, as the tile below
    // shows.
    EXPECT_TRUE(commands[0].mIfText.empty());
    EXPECT_EQ(commands[1].mWord, "tile");
    EXPECT_EQ(commands[1].mAttributes, (Attributes{{"x", "1"}}));
    EXPECT_EQ(commands[1].mIfText, "a");
    EXPECT_EQ(commands[1].mUnlessText, "b");
    ASSERT_EQ(commands[2].mChildren.size(), 2u);
    EXPECT_EQ(commands[2].mAttributes, (Attributes{{"y", "2"}}));
    EXPECT_EQ(commands[2].mChildren[0].mAttributes, (Attributes{{"x", "3"}, {"block", "block one"}}));
    // A later text replaces an earlier block.
    EXPECT_EQ(commands[2].mChildren[1].mAttributes.at("block"), "second");
    // The element between the two texts still becomes a child of its tile.
    EXPECT_EQ(commands[2].mChildren[1].mChildren.size(), 1u);
    EXPECT_EQ(commands[3].mAttributes, (Attributes{{"block", "1 2 3"}}));

    const MinigameScript* redone = FindMinigameScript("redone");
    ASSERT_NE(redone, nullptr);
    // The two are the minigame element and "new". A repeated script replaces the earlier one,
    // since appending would have left "old" in the list.
    ASSERT_EQ(redone->mCommands.size(), 2u);
    EXPECT_EQ(redone->mCommands[1].mWord, "new");
    EXPECT_EQ(FindMinigameScript("stray"), nullptr);
    EXPECT_EQ(gMinigameScripts.count("stray"), 0u);
}

TEST(MinigameResources, ACycleOfFollowUpsEndsAndEachScriptIsCollectedOnce) {
    GameDataFixture data("minigame-resources", {{"minigames.xml", R"(<scenes>
  <scene name="a" minigame="test-puzzle" background="a_bg" next-minigame="b"/>
  <scene name="b" minigame="test-puzzle" background="b_bg" next-minigame="a"/>
  <scene name="c" minigame="unregistered" background="c_bg" next-minigame="missing"/>
</scenes>)"},
                                                {"minigame-scripts.xml", R"(<minigames>
  <minigame name="a"><sound name="a_snd"/></minigame>
  <minigame name="b"><voice name="b_voice"/></minigame>
  <minigame name="c"/>
  <minigame name="lonely"><sound name="lonely_snd"/></minigame>
</minigames>)"}});
    MinigameStats minigames(false);
    MinigameScriptStats scripts;
    RegisterMinigameResourceCollector("test-puzzle", &CollectPuzzle);
    gCollectorCalls = 0;

    AssetTables first;
    CollectMinigameResources(*FindMinigameScript("a"), first);
    // The walk goes from a to b and stops where b leads back to a, so each of the two is collected
    // once.
    EXPECT_EQ(gCollectorCalls, 2);
    EXPECT_EQ(first.mImages, (Names{"a_bg", "b_bg", "puzzle_a", "puzzle_b"}));
    EXPECT_EQ(first.mSounds, Names{"a_snd"});
    EXPECT_EQ(first.mVoices, Names{"b_voice"});

    // Collected already: the same names again, without the type's collector.
    AssetTables second;
    CollectMinigameResources(*FindMinigameScript("a"), second);
    // The count stands still because the second request is answered from the assets kept with the
    // script.
    EXPECT_EQ(gCollectorCalls, 2);
    EXPECT_EQ(second.mImages, first.mImages);

    // A type without a collector, a follow-up without a script, a script without a record.
    AssetTables other;
    CollectMinigameResources(*FindMinigameScript("c"), other);
    CollectMinigameResources(*FindMinigameScript("lonely"), other);
    // Script "c" still gives its record's background though its type has no collector and its
    // follow-up does not exist. "lonely" has no record and gives only what its commands name.
    EXPECT_EQ(other.mImages, Names{"c_bg"});
    EXPECT_EQ(other.mSounds, Names{"lonely_snd"});
    EXPECT_EQ(gMinigameScripts.count("missing"), 0u);
    EXPECT_EQ(gCollectorCalls, 2);
    // The registration is global, so it is set back to null to keep later tests from reaching
    // CollectPuzzle.
    RegisterMinigameResourceCollector("test-puzzle", nullptr);
}

// A chain of follow-ups as long as data can make it is walked without running the stack
// out (the walk runs on a small stack, which a walk that recursed once per minigame would
// overflow long before the chain's end); its last minigame leads back into it, and the
// whole cycle ends with one set.
TEST(MinigameResources, AVeryLongChainIsCollectedAndACycleAtItsEndSharesOneSet) {
    // There is no fixture here, as the records are built in memory, so the test clears the tables
    // itself at both ends.
    ClearGameTables();
    constexpr int kLength = 10000;
    for (int i = 0; i < kLength; ++i) {
        const std::string name = "m" + std::to_string(i);
        MinigameSceneRecord& record = gMinigameDefinitions.emplace_back();
        record.mName = name;
        record.mMinigame = "test-puzzle";
        // The last minigame, m9999, leads to m1 and not to m0. That leaves m0 outside the cycle as
        // a way in, and m1 to m9999 as its members.
        record.mNextMinigame = i + 1 < kLength ? "m" + std::to_string(i + 1) : "m1";
        // Only the two ends have a picture of their own, which keeps the expected sets short while
        // still showing whether both ends were reached.
        record.mPreload.mImages = {i == 0 ? "first_bg" : i + 1 == kLength ? "last_bg" : "shared_bg"};
        MinigameScript& script = gMinigameScripts[name];
        script.mName = name;
        ScriptCommand& first = script.mCommands.emplace_back();
        first.mWord = "minigame";
        first.mAttributes["name"] = i == 0 ? "first" : "other";
    }
    RegisterMinigameResourceCollector("test-puzzle", &CollectPuzzle);
    gCollectorCalls = 0;

    AssetTables target;
    RunOnSmallStack([&] { CollectMinigameResources(*FindMinigameScript("m0"), target); });
    EXPECT_EQ(gCollectorCalls, kLength);
    EXPECT_EQ(target.mImages, (Names{"first_bg", "shared_bg", "last_bg", "puzzle_first", "puzzle_other"}));
    // No member of the cycle can reach m0, so "first_bg" and "puzzle_first" must be missing from
    // their sets, though the target collected from m0 has them. A start, a middle and an end
    // member must all hold the same complete set.
    for (const char* member : {"m1", "m5000", "m9999"})
        EXPECT_EQ(FindMinigameScript(member)->mAssets.mImages,
                  (Names{"shared_bg", "last_bg", "puzzle_other"}))
            << member;
    RegisterMinigameResourceCollector("test-puzzle", nullptr);
    ClearGameTables();
}
