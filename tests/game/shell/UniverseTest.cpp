/*
 * Checks how Universe::ApplyEffects turns pairs of name and state into entity states and into
 * calls on an EffectTargets, and how PlayerState selects the current universe. FakeTargets appends
 * the changes asked of it to one string, so a single comparison covers both the calls and their
 * order. The targets are reached through a global that Installed sets for the length of a scope;
 * with none set, the effects act on the universe's own inventory and party.
 */
#include "game/shell/Universe.h"

#include "game/shell/EffectTargets.h"
#include "game/shell/PlayerState.h"

#include <gtest/gtest.h>

namespace {

// Records what the effects ask of the inventory, party panel, held surfaces and scene.
class FakeTargets : public EffectTargets {
public:
    void RemoveInventoryItem(const std::string& item) override { mLog += "remove:" + item + " "; }
    void AddPartyMember(const std::string& name) override { mLog += "join:" + name + " "; }
    void RemovePartyMember(const std::string& name) override { mLog += "leave:" + name + " "; }
    // The queries answer from the fields below and are not logged; only requests that change
    // something are.
    bool IsHoldingItem(const std::string& item) override { return item == mHeldItem; }
    void ReleaseHeldItem() override { mLog += "release-item "; }
    bool IsHoldingCharacter(const std::string& name) override { return name == mHeldCharacter; }
    void ReleaseHeldCharacter() override { mLog += "release-character "; }
    void SetPartyPanelVisible(bool visible) override { mLog += visible ? "panel:show " : "panel:hide "; }
    bool HasCurrentScene() override { return mHasScene; }
    bool IsShuttingDown() override { return mShuttingDown; }
    void RefreshCurrentScene() override { mLog += "refresh "; }

    std::string mLog;
    std::string mHeldItem;
    std::string mHeldCharacter;
    bool mHasScene = true;
    bool mShuttingDown = false;
};

// The destructor clears the global instead of restoring an earlier value, so these must not be
// nested. Declare it after the targets it points to, so that it is destroyed before them.
class Installed {
public:
    explicit Installed(EffectTargets* targets) { SetEffectTargets(targets); }
    ~Installed() { SetEffectTargets(nullptr); }
};

} // namespace

TEST(Universe, ApplyEffectsRules) {
    struct Case {
        const char* what;
        std::vector<EntityEffect> effects;
        const char* held; // item held, then "|" and the character held
        const char* log;
        // The complete expected map of state name and step offset. Two "previous" give {"", -2},
        // while naming a state sets the offset back to 0, as "open" after "next" does.
        std::map<std::string, EntityStateEntry> states;
    } cases[] = {
        {"next on a fresh entity", {{"door", "next"}}, "|", "refresh ", {{"door", {"", 1}}}},
        {"a state after next",
         {{"door", "next"}, {"door", "open"}},
         "|",
         "refresh ",
         {{"door", {"open", 0}}}},
        {"previous", {{"door", "previous"}, {"door", "previous"}}, "|", "refresh ", {{"door", {"", -2}}}},
        {"uses", {{"use", "rope"}, {"use", "rope"}}, "|", "remove:rope remove:rope refresh ", {}},
        {"party members",
         {{"add_party", "bruin"}, {"remove_party", "wren"}},
         "|",
         "join:bruin leave:wren refresh ",
         {}},
        {"party panel",
         {{"party", "hide"}, {"party", "show"}},
         "|",
         "panel:hide panel:show refresh ",
         {{"party", {"show", 0}}}},
        {"drop another item", {{"drop", "lamp"}}, "key|", "refresh ", {}},
        {"drop the item", {{"drop", "key"}}, "key|key", "release-item refresh ", {}},
        {"drop the character", {{"drop", "thistle"}}, "key|thistle", "release-character refresh ", {}},
        {"next before use", {{"use", "next"}}, "|", "remove:next refresh ", {}},
        {"gone", {{"cat", "##GONE##"}}, "|", "refresh ", {{"cat", {"##GONE##", 0}}}},
    };
    for (const Case& c : cases) {
        FakeTargets targets;
        const std::string held = c.held;
        // "key|thistle" splits into item key and character thistle, and "|" alone into two empty
        // names. Each case needs the bar for this to work.
        targets.mHeldItem = held.substr(0, held.find('|'));
        targets.mHeldCharacter = held.substr(held.find('|') + 1);
        Installed installed(&targets);
        Universe universe;
        // The refresh is asked for once per call, not per effect, which is why each log ends with
        // a single "refresh".
        universe.ApplyEffects(c.effects, true);
        EXPECT_EQ(targets.mLog, c.log) << c.what;
        // "use", "drop", "add_party" and "remove_party" are commands and leave no entity state,
        // but "party" both drives the panel and is recorded. The command name is checked before
        // the word "next", so use with "next" removes an item of that name.
        EXPECT_EQ(universe.mEntityStates, c.states) << c.what;
    }
}

TEST(Universe, TheSceneRefreshesOnlyWhenAskedWithASceneAndNotWhileShuttingDown) {
    FakeTargets targets;
    Installed installed(&targets);
    Universe universe;
    universe.ApplyEffects({{"a", "b"}}, false);
    targets.mHasScene = false;
    universe.ApplyEffects({{"a", "b"}}, true);
    targets.mHasScene = true;
    targets.mShuttingDown = true;
    // An empty list serves here because the refresh does not depend on there being effects, as the
    // last call confirms.
    universe.ApplyEffects({}, true);
    EXPECT_EQ(targets.mLog, "");
    targets.mShuttingDown = false;
    universe.ApplyEffects({}, true);
    EXPECT_EQ(targets.mLog, "refresh ");
}

TEST(Universe, WithoutTargetsTheEffectsChangeTheUniverseAlone) {
    Universe universe;
    universe.mInventory = {{"rope", 2}, {"key", 1}};
    universe.mInventoryOrder = {"rope", "key"};
    universe.ApplyEffects({{"use", "rope"},
                           {"use", "key"},
                           {"use", "absent"},
                           {"add_party", "bruin"},
                           {"remove_party", "wren"},
                           {"drop", "rope"},
                           {"party", "hide"}},
                          true);
    // One rope of two is used up and stays listed; the only key drops to zero and leaves both the
    // map and the order list. Using an absent item changes nothing, and neither does a drop
    // without targets.
    EXPECT_EQ(universe.mInventory, (std::map<std::string, int>{{"rope", 1}}));
    EXPECT_EQ(universe.mInventoryOrder, std::vector<std::string>{"rope"});
    // Leaving is recorded as 2 rather than by erasing the entry, even for wren, who was never
    // added.
    EXPECT_EQ(universe.mParty, (std::map<std::string, int>{{"bruin", 1}, {"wren", 2}}));
    EXPECT_EQ(universe.mEntityStates, (std::map<std::string, EntityStateEntry>{{"party", {"hide", 0}}}));

    // Reset keeps the record where it is, so pointers to it stay valid.
    Universe* where = &universe;
    // Adds hidden-object progress to the changes above, so the comparison with a new Universe
    // covers that too.
    universe.HogProgress("attic").mStarted = true;
    universe.Reset();
    EXPECT_EQ(where, &universe);
    EXPECT_EQ(universe, Universe());
}

TEST(PlayerState, AFreshStateAndUniverseSelection) {
    PlayerState state;
    EXPECT_EQ(state.mExpert, -1);
    EXPECT_EQ(state.mWalkthroughPage, 1);
    EXPECT_EQ(state.mUniverseIndex, 0);
    EXPECT_EQ(state.mBestTime, 0);
    EXPECT_FALSE(state.mBeat);
    EXPECT_EQ(state.mPlayTime, PlayTime());

    state.SelectUniverse(1);
    EXPECT_EQ(gCurrentUniverse, &state.mUniverses[1]);
    // Indexes 2 and -1 are out of range and ignored, so both the index and the global pointer stay
    // on universe 1.
    state.SelectUniverse(2);
    state.SelectUniverse(-1);
    EXPECT_EQ(state.mUniverseIndex, 1);
    EXPECT_EQ(gCurrentUniverse, &state.mUniverses[1]);
    // The global points into the local state, so it has to be cleared before that goes out of
    // scope.
    gCurrentUniverse = nullptr;
}
