// The overlay of type-7 actions: its game words, its waits 12 to 20 with their releases, and
// what it gives back when it goes, against fakes of the HUD, the inventory, the party panel,
// the screens and the minigame base.
#include "game/scenes/ActionAnimation.h"

#include "engine/Constants.h"
#include "game/scenes/GameScreens.h"
#include "game/shell/PlayerState.h"
#include "tests/game/minigames/StubMinigame.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <functional>

namespace {

using scenetest::SceneFixture;

// Knows a single portrait, under the name "thistle", and reports a character as held when mHeld
// carries its name. Asking for any other portrait, such as "bruin", gives null, which is how the
// table below reaches the word's path without a portrait.
class FakeParty : public GameParty {
public:
    void AddPartyMember(const std::string&) override {}
    void RemovePartyMember(const std::string&) override {}
    void SetPanelVisible(bool) override {}
    bool IsHoldingCharacter(const std::string& name) override { return name == mHeld; }
    void ReleaseHeldCharacter() override {}
    Widget* GetPortrait(const std::string& name) override { return name == "thistle" ? mPortrait : nullptr; }
    Widget* mPortrait = nullptr;
    std::string mHeld;
};

// Only the two flags at the end carry an answer. The creating calls return null and the closing
// ones do nothing, so a test moves a wait on by setting a flag and not by opening a real screen.
class FakeScreens : public GameScreens {
public:
    DynamicWidget* CreateHiddenObjectScreen(const std::string&, float, float) override { return nullptr; }
    DynamicWidget* CreateMinigameScreen(const std::string&) override { return nullptr; }
    Widget* GetFullScreen() override { return nullptr; }
    DynamicWidget* CreateMap() override { return nullptr; }
    Widget* GetHiddenObjectScreen() override { return nullptr; }
    Widget* GetMapScreen() override { return nullptr; }
    void CloseScreen(Widget*) override {}
    Widget* GetPopupScreen() override { return nullptr; }
    bool IsMapOpen() override { return mMapOpen; }
    bool HasHiddenObjectScene() override { return mHiddenObjectScene; }
    void CompleteHiddenObjectScreen() override {}
    void ShowItemListOverlay() override {}
    void OpenBlurredBackground() override {}
    void CloseBlurredBackground() override {}
    bool mMapOpen = false;
    bool mHiddenObjectScene = false;
};

// One object and one trigger, so a word that should touch only one of the two kinds can be told
// from one that touches both.
const char* const kYard = R"(
<scene name='yard'>
  <scene-state name='day' background='bg'/>
  <object name='crate'><object-state name='shut' image='red' x='100' y='100'/></object>
  <trigger name='gate'>
    <point x='500' y='500'/><point x='600' y='500'/><point x='600' y='600'/>
    <trigger-state name='closed'/>
  </trigger>
</scene>)";

// Every script of a test goes on after its first command to "after", and then persists.
struct Script {
    std::string mName;
    // Raw XML put in front of the "after" line. It may hold several commands, as the script "all"
    // further down does; "after" is then reached only once the last of them has let go.
    std::string mFirst;
};

// A test calls Load once with its scripts, then for each case Reset, the case's own preparation,
// Run, one or more updates and EndOverlay. Reset needs what Load made, since it walks the entities
// of both the scene and the minigame.
class ActionAnimationTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SetGameParty(&mParty);
        SetGameScreens(&mScreens);
        // Both counts are globals that outlive a test, so a value left by an earlier one would
        // otherwise carry over into the waits that read them.
        gNewInventoryItemsStarted = 0;
        gNewInventoryItemsFinished = 0;
    }
    void TearDown() override {
        // The current minigame is unset before it is deleted, so the global does not point at
        // freed memory while the rest is torn down. The fixture deletes it itself because no
        // widget tree holds it.
        SetCurrentMinigame(nullptr);
        delete mMinigame;
        SetGameScreens(nullptr);
        gCurrentPlayerState = nullptr;
        SceneFixture::TearDown();
    }

    // The scripts, the yard in a host, and the HUD's, the inventory's and the panel's widgets
    // beside it; a minigame with the yard's entities is current.
    void Load(const std::vector<Script>& scripts) {
        std::string library;
        // For the name w0 and the command <disable-hud/> this gives <animation
        // name='w0'><disable-hud/><define after='1'/><persist/></animation>. The variable "after"
        // therefore appears only when the first command has finished, and <persist/> keeps the
        // overlay there to be looked at.
        for (const Script& script : scripts)
            library += "<animation name='" + script.mName + "'>" + script.mFirst +
                       "<define after='1'/><persist/></animation>";
        Content(kYard, library);
        Enter("yard");
        mMinigame = new StubMinigame("dial-puzzle");
        // Built from the same definition as the scene, so "crate" and "gate" each exist twice.
        // That is why the expected lists of forced names below hold each name in pairs.
        mMinigame->BuildEntities(FindSceneDefinition("yard")->mEntities, false);
        SetCurrentMinigame(mMinigame);
        // The width used for an item that has a place but no button. Half of it, 40, is what the
        // "lens" case adds to its x.
        gIntConstants["inventory-button-width"] = 80;
    }
    // Fresh widgets of the HUD and its neighbours, and a fresh world.
    void Reset() {
        // On the first call the three are still null, as nothing has been added yet. Later calls
        // take away the widgets of the case before, along with the buttons and the portrait that
        // hang below them.
        for (Widget* widget : {mHudWidget, mBag, mPartyPanel})
            if (widget != nullptr) widget->Remove();
        Update();
        mHudWidget = Add(mHostWidget, 5);
        mHud.mHudWidget = mHudWidget;
        mHud.mPanel = Add(mHudWidget, 0);
        mHud.mMapButton = Add(mHudWidget, 0);
        mHud.mBackButton = Add(mHudWidget, 0);
        mBag = Add(mHud.mPanel, 0);
        mRope = Add(mBag, 0);
        // Deliberately different from the 80 of the constant, so the position cases show which of
        // the two widths was used.
        mRope->mWidth = 60;
        mInventory.mButtons = {{"rope", mRope}};
        // "lens" has a position but no entry in mButtons. That makes it the item for the cases
        // without a button.
        mInventory.mPositions = {{"rope", {300, 600}}, {"lens", {500, 610}}};
        mInventory.mHeld.clear();
        mPartyPanel = Add(mHudWidget, 0);
        mParty.mPortrait = Add(mPartyPanel, 0);
        mParty.mHeld.clear();
        mHud.mCalls.clear();
        // Assigned in place, so the pointer given to SetGameScreens in SetUp stays valid while
        // both flags fall back to false.
        mScreens = FakeScreens();
        // The host and the entities live through the whole test, unlike the HUD's widgets, which
        // are made anew. Their masks have to be cleared by hand, or a flag set in one case would
        // show up in the next.
        mHostWidget->mFlagsRemoveMask = 0;
        for (SceneItem* item : Items())
            item->mFlagsAddMask = 0;
        // Drops the inventory counts and entity states of the case before. The check-state cases
        // depend on it, as they tell an entity never entered from one that has an entry.
        mUniverse = Universe();
        mPlayer = PlayerState();
        gCurrentPlayerState = &mPlayer;
    }
    static Widget* Add(WidgetContainer* parent, int z) {
        auto* widget = new DynamicWidget(0, 0, nullptr, 1.0f);
        widget->mZOrder = z;
        parent->AddWidget(widget);
        return widget;
    }
    std::vector<SceneItem*> Items() const {
        std::vector<SceneItem*> items;
        // The casts bring both to their common base so that one loop can serve them. The order is
        // the scene's objects, the scene's triggers, then the minigame's in the same way: crate,
        // gate, crate, gate.
        for (GenericScene* scene :
             {static_cast<GenericScene*>(mScene), static_cast<GenericScene*>(mMinigame)}) {
            items.insert(items.end(), scene->GetObjects().begin(), scene->GetObjects().end());
            items.insert(items.end(), scene->GetTriggers().begin(), scene->GetTriggers().end());
        }
        return items;
    }
    ActionAnimation* Run(const std::string& name) {
        auto* overlay = new ActionAnimation(name);
        // Held weakly because a script can end its own overlay, as <skip-if-beat-game/> does. The
        // tests ask Overlay() afterwards, which is then null, and leave the returned pointer
        // alone.
        mOverlay.Set(overlay);
        mHostWidget->AddWidget(overlay);
        return overlay;
    }
    ActionAnimation* Overlay() const { return mOverlay.Get(); }
    // Whether the script has gone past its first command.
    bool After() const {
        // An overlay that has gone counts as not having passed its first command, so false alone
        // does not prove that it is still waiting.
        const ActionAnimation* overlay = Overlay();
        return overlay != nullptr && overlay->mVariables.count("after") > 0;
    }
    // Disabling and forcing use two separate masks: the mouse flag in the remove mask disables a
    // widget, and in the add mask it forces it. A test has to look at the right one, as neither
    // says anything about the other.
    static bool Disabled(const Widget* widget) { return (widget->mFlagsRemoveMask & kWidgetFlagMouse) != 0; }
    static bool Forced(const Widget* widget) { return (widget->mFlagsAddMask & kWidgetFlagMouse) != 0; }
    // The forced entities of both the scene and the minigame, by name.
    std::vector<std::string> ForcedItems() const {
        std::vector<std::string> names;
        for (SceneItem* item : Items())
            if (Forced(item)) names.push_back(item->GetName());
        return names;
    }
    void EndOverlay() {
        // The overlay may have ended by itself already, so this can follow every case. Removing it
        // also makes it give back what it still holds, which is why checks on masks have to come
        // before this call.
        if (ActionAnimation* overlay = Overlay()) overlay->Remove();
        Update();
    }

    FakeParty mParty;
    FakeScreens mScreens;
    PlayerState mPlayer;
    StubMinigame* mMinigame = nullptr; // owned; never in the tree
    Widget* mHudWidget = nullptr;
    Widget* mBag = nullptr;
    Widget* mRope = nullptr;
    Widget* mPartyPanel = nullptr;
    WeakWidget<ActionAnimation> mOverlay;
};

TEST_F(ActionAnimationTest, EveryWordDoesItsWorkAndGoesOnOrWaits) {
    struct Case {
        const char* name;
        std::string first;
        std::function<void()> before;
        bool goesOn; // else it waits in the state below
        int waitState;
        std::function<void()> check;
    };
    const auto nothing = [] {};
    // The lambdas capture the fixture and not the widgets. When the table is built the widgets do
    // not exist yet, and Reset replaces them for each case, so the members must be read when a
    // lambda runs.
    const std::vector<Case> cases = {
        {"effect", "<effect name='crate' state='open'/>", nothing, true, 0,
         [this] { EXPECT_EQ(this->mUniverse.mEntityStates["crate"].mState, "open"); }},
        {"effect-nameless", "<effect state='open'/>", nothing, true, 0,
         [this] { EXPECT_EQ(this->mUniverse.mEntityStates.count(""), 0u); }},
        {"put-behind-hud", "<put-behind-hud/>", nothing, true, 0,
         [this] {
             EXPECT_EQ(this->Overlay()->mZOrder, 5);
             const auto& children = this->mHostWidget->mChildren;
             const auto hud = std::find(children.begin(), children.end(), this->mHudWidget);
             // Guards the std::prev below, which is undefined at the first child. The equal
             // z-order alone does not settle who is in front, so the overlay is also expected
             // directly before the HUD among the children.
             ASSERT_NE(hud, children.begin());
             EXPECT_EQ(*std::prev(hud), this->Overlay());
         }},
        {"disable-hud", "<disable-hud/>", nothing, true, 0,
         [this] { EXPECT_TRUE(Disabled(this->mHudWidget)); }},
        {"enable-hud", "<enable-hud/>", [this] { this->mHudWidget->mFlagsRemoveMask = kWidgetFlagMouse; },
         true, 0, [this] { EXPECT_FALSE(Disabled(this->mHudWidget)); }},
        {"disable-hudpanel", "<disable-hudpanel/>", nothing, true, 0,
         [this] { EXPECT_TRUE(Disabled(this->mHud.mPanel)); }},
        {"enable-hudpanel", "<enable-hudpanel/>",
         [this] { this->mHud.mPanel->mFlagsRemoveMask = kWidgetFlagMouse; }, true, 0,
         [this] { EXPECT_FALSE(Disabled(this->mHud.mPanel)); }},
        {"wait-for-map-open, open", "<wait-for-map-open/>", [this] { this->mScreens.mMapOpen = true; }, true,
         0, [this] { EXPECT_FALSE(Forced(this->mHud.mMapButton)); }},
        {"wait-for-map-open, no Map button", "<wait-for-map-open/>",
         [this] { this->mHud.mMapButton = nullptr; }, true, 0, nothing},
        {"wait-for-map-close", "<wait-for-map-close/>", [this] { this->mScreens.mMapOpen = true; }, false,
         ActionAnimation::kWaitMapClose, [this] { EXPECT_TRUE(Forced(this->mHud.mBackButton)); }},
        // The overlay takes every click: a map open without a Back button could never close.
        {"wait-for-map-close, no Back button", "<wait-for-map-close/>",
         [this] {
             this->mScreens.mMapOpen = true;
             // The next Reset puts a new Back button in place, so the null does not reach the
             // following cases.
             this->mHud.mBackButton = nullptr;
         },
         true, 0, nothing},
        {"disable-scene", "<disable-scene/>", nothing, true, 0,
         [this] { EXPECT_TRUE(Disabled(this->mHostWidget)); }},
        {"enable-scene", "<enable-scene/>",
         [this] { this->mHostWidget->mFlagsRemoveMask = kWidgetFlagMouse; }, true, 0,
         [this] { EXPECT_FALSE(Disabled(this->mHostWidget)); }},
        {"show-hudpanel", "<show-hudpanel/>", nothing, true, 0,
         [this] { EXPECT_EQ(this->mHud.mCalls, std::vector<std::string>{"push 5"}); }},
        {"unshow-hudpanel", "<unshow-hudpanel/>", nothing, true, 0,
         [this] { EXPECT_EQ(this->mHud.mCalls, std::vector<std::string>{"remove 5"}); }},
        // Half the button's width (60), and of a new kind's (80) for an item without one.
        {"get-inventory-position", "<get-inventory-position inventory='rope' x='px' y='py'/>", nothing, true,
         0,
         [this] {
             // 300 + 60 / 2 = 330. Only x is moved by half a width; y stays at the 600 of the
             // position. Variables are text, hence the six decimals.
             EXPECT_EQ(this->Overlay()->mVariables["px"], "330.000000");
             EXPECT_EQ(this->Overlay()->mVariables["py"], "600.000000");
         }},
        {"get-inventory-position, no button", "<get-inventory-position inventory='lens' x='px' y='py'/>",
         nothing, true, 0,
         [this] {
             // 500 + 80 / 2 = 540, with the constant's width because the inventory has no button
             // for "lens".
             EXPECT_EQ(this->Overlay()->mVariables["px"], "540.000000");
             EXPECT_EQ(this->Overlay()->mVariables["py"], "610.000000");
         }},
        {"add-inventory-start", "<add-inventory-start/>", [] { gNewInventoryItemsStarted = 3; }, false,
         ActionAnimation::kWaitItemsStarted, [] { EXPECT_EQ(gNewInventoryItemsStarted, 0); }},
        {"add-inventory-complete", "<add-inventory-complete/>", [] { gNewInventoryItemsFinished = 3; }, false,
         ActionAnimation::kWaitItemsFinished, [] { EXPECT_EQ(gNewInventoryItemsFinished, 0); }},
        {"pick-up-inventory", "<pick-up-inventory inventory='rope'/>", nothing, false,
         ActionAnimation::kWaitItemPickedUp, [this] { EXPECT_TRUE(Forced(this->mRope)); }},
        {"pick-up-inventory, no button", "<pick-up-inventory inventory='lens'/>", nothing, true, 0,
         [this] { EXPECT_FALSE(Forced(this->mRope)); }},
        {"pick-up-character", "<pick-up-character character='thistle'/>", nothing, false,
         ActionAnimation::kWaitCharacterPickedUp, [this] { EXPECT_TRUE(Forced(this->mParty.mPortrait)); }},
        {"pick-up-character, no portrait", "<pick-up-character character='bruin'/>", nothing, true, 0,
         [this] { EXPECT_FALSE(Forced(this->mParty.mPortrait)); }},
        {"use-inventory", "<use-inventory inventory='rope'/>",
         [this] { this->mUniverse.mInventory["rope"] = 2; }, false, ActionAnimation::kWaitItemUsed, nothing},
        // Nothing held of it, or no item named: no use could ever come.
        {"use-inventory, none held", "<use-inventory inventory='rope'/>",
         [this] { this->mUniverse.mInventory["rope"] = 0; }, true, 0, nothing},
        {"use-inventory, no item", "<use-inventory/>", nothing, true, 0, nothing},
        {"enable-trigger", "<enable-trigger name='gate'/>", nothing, true, 0,
         [this] {
             EXPECT_EQ(this->ForcedItems(), (std::vector<std::string>{"gate", "gate"}));
         }},
        {"disable-trigger", "<disable-trigger name='gate'/>",
         [this] {
             // Every entity is forced beforehand, so the two crates that remain forced show that
             // the word takes the flag from the named triggers only.
             for (SceneItem* item : this->Items())
                 item->mFlagsAddMask = kWidgetFlagMouse;
         },
         true, 0,
         [this] {
             EXPECT_EQ(this->ForcedItems(), (std::vector<std::string>{"crate", "crate"}));
         }},
        {"enable-trigger, no such name", "<enable-trigger name='nowhere'/>", nothing, true, 0,
         [this] { EXPECT_TRUE(this->ForcedItems().empty()); }},
        {"enable-scene-object", "<enable-scene-object name='crate'/>", nothing, true, 0,
         [this] {
             EXPECT_EQ(this->ForcedItems(), (std::vector<std::string>{"crate", "crate"}));
         }},
        {"disable-scene-object", "<disable-scene-object name='crate'/>",
         [this] {
             // The same the other way round: all start forced, and the gates must keep their flag
             // when only the crates are named.
             for (SceneItem* item : this->Items())
                 item->mFlagsAddMask = kWidgetFlagMouse;
         },
         true, 0,
         [this] {
             EXPECT_EQ(this->ForcedItems(), (std::vector<std::string>{"gate", "gate"}));
         }},
        {"open-hog", "<open-hog/>", nothing, false, ActionAnimation::kWaitHiddenObjectScene, nothing},
        {"finish-minigame", "<finish-minigame/>", nothing, false, ActionAnimation::kWaitMinigameDone,
         nothing},
        {"skip-if-beat-game, not beaten", "<skip-if-beat-game/>", nothing, true, 0, nothing},
        {"skip-if-beat-game, beaten", "<skip-if-beat-game/>", [this] { this->mPlayer.mBeat = true; }, false,
         0, [this] { EXPECT_EQ(this->Overlay(), nullptr); }},
        // A fresh entity answers 0 even for its first state's name, and is entered empty.
        {"check-state, fresh", "<check-state item='crate' state='shut' name='v'/>", nothing, true, 0,
         [this] {
             EXPECT_EQ(this->Overlay()->mVariables["v"], "0");
             // The question itself makes the entry. It is stored with an empty state name, not
             // with "shut", and at() would throw if nothing had been stored.
             EXPECT_EQ(this->mUniverse.mEntityStates.at("crate"), (EntityStateEntry{"", 0}));
         }},
        {"check-state, same", "<check-state item='crate' state='open' name='v'/>",
         [this] {
             this->mUniverse.mEntityStates["crate"] = {"open", 0};
         },
         true, 0, [this] { EXPECT_EQ(this->Overlay()->mVariables["v"], "1"); }},
        {"check-state, no item", "<check-state state='' name='v'/>", nothing, true, 0,
         [this] {
             // The state asked for is empty too, so a plain comparison with a missing entry's
             // empty name would have said "1". Without an item the answer stays "0", and no entry
             // is made under an empty name.
             EXPECT_EQ(this->Overlay()->mVariables["v"], "0");
             EXPECT_TRUE(this->mUniverse.mEntityStates.empty());
         }},
        {"an engine word", "<define other='2'/>", nothing, true, 0,
         [this] { EXPECT_EQ(this->Overlay()->mVariables["other"], "2"); }},
    };
    std::vector<Script> scripts;
    // Scripts are named by their index, w0, w1 and so on, and the loop below finds them by the
    // same index. The case names are meant for the trace, and several share the same word.
    for (size_t i = 0; i < cases.size(); ++i)
        scripts.push_back({"w" + std::to_string(i), cases[i].first});
    Load(scripts);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Reset();
        c.before();
        Run(scripts[i].mName);
        Update();
        // A case that neither goes on nor leaves an overlay, as when the game has been beaten,
        // skips both branches. Its own check then has to confirm that the overlay is gone.
        if (c.goesOn) {
            EXPECT_TRUE(After());
        } else if (Overlay() != nullptr) {
            EXPECT_FALSE(After());
            EXPECT_EQ(Overlay()->mWaitState, c.waitState);
        }
        // Has to run while the overlay is still there. Once it goes it releases what it forced and
        // disabled, and a check for a disabled HUD would then fail.
        c.check();
        EndOverlay();
    }
}

TEST_F(ActionAnimationTest, EachWaitHoldsUntilItsConditionThenReleasesAndGoesOn) {
    struct Case {
        const char* name;
        std::string first;
        int waitState;
        std::function<void()> before;
        std::function<void()> fulfil;
        std::function<void()> released;
    };
    const auto nothing = [] {};
    // In the two cases on counts, the count is 1 before the script starts, the word sets it to 0,
    // and fulfil brings it to 1 again. If the old 1 were kept, the wait would be over before
    // fulfil is called. In the two on used items, going from 2 to 1 keeps the inventory entry,
    // while 1 to 0 must also erase it.
    const std::vector<Case> cases = {
        {"12 map open", "<wait-for-map-open/>", ActionAnimation::kWaitMapOpen, nothing,
         [this] {
             // Looked at here because this is the last moment of the wait; after the next update
             // the button must no longer be forced.
             EXPECT_TRUE(Forced(this->mHud.mMapButton));
             this->mScreens.mMapOpen = true;
         },
         [this] { EXPECT_FALSE(Forced(this->mHud.mMapButton)); }},
        {"13 map closed", "<wait-for-map-close/>", ActionAnimation::kWaitMapClose,
         [this] { this->mScreens.mMapOpen = true; }, [this] { this->mScreens.mMapOpen = false; },
         [this] { EXPECT_FALSE(Forced(this->mHud.mBackButton)); }},
        // The count was set back by the word, so an overlay that began before does not count.
        {"14 items started", "<add-inventory-start/>", ActionAnimation::kWaitItemsStarted,
         [] { gNewInventoryItemsStarted = 1; }, [] { ++gNewInventoryItemsStarted; }, nothing},
        {"15 items finished", "<add-inventory-complete/>", ActionAnimation::kWaitItemsFinished,
         [] { gNewInventoryItemsFinished = 1; }, [] { ++gNewInventoryItemsFinished; }, nothing},
        {"16 item picked up", "<pick-up-inventory inventory='rope'/>", ActionAnimation::kWaitItemPickedUp,
         nothing, [this] { this->mInventory.mHeld = "rope"; }, [this] { EXPECT_FALSE(Forced(this->mRope)); }},
        {"17 one of two used", "<use-inventory inventory='rope'/>", ActionAnimation::kWaitItemUsed,
         [this] { this->mUniverse.mInventory["rope"] = 2; },
         [this] { this->mUniverse.mInventory["rope"] = 1; },
         [this] { EXPECT_EQ(this->mUniverse.mInventory.count("rope"), 1u); }},
        {"17 the last used", "<use-inventory inventory='rope'/>", ActionAnimation::kWaitItemUsed,
         [this] { this->mUniverse.mInventory["rope"] = 1; },
         [this] { this->mUniverse.mInventory["rope"] = 0; },
         [this] { EXPECT_EQ(this->mUniverse.mInventory.count("rope"), 0u); }},
        {"18 hidden-object scene", "<open-hog/>", ActionAnimation::kWaitHiddenObjectScene, nothing,
         [this] { this->mScreens.mHiddenObjectScene = true; }, nothing},
        {"19 minigame complete", "<finish-minigame/>", ActionAnimation::kWaitMinigameDone, nothing,
         [this] { this->mMinigame->SetState(kMinigameComplete); },
         [this] { this->mMinigame->SetState(kMinigameIdle); }},
        {"19 no minigame", "<finish-minigame/>", ActionAnimation::kWaitMinigameDone, nothing,
         [] { SetCurrentMinigame(nullptr); }, [this] { SetCurrentMinigame(this->mMinigame); }},
        {"20 character picked up", "<pick-up-character character='thistle'/>",
         ActionAnimation::kWaitCharacterPickedUp, nothing, [this] { this->mParty.mHeld = "thistle"; },
         [this] { EXPECT_FALSE(Forced(this->mParty.mPortrait)); }},
    };
    std::vector<Script> scripts;
    for (size_t i = 0; i < cases.size(); ++i)
        scripts.push_back({"w" + std::to_string(i), cases[i].first});
    Load(scripts);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Reset();
        c.before();
        Run(scripts[i].mName);
        // Several updates, so that a wait which merely lasts one update and then goes on by itself
        // is caught.
        Update(3);
        ASSERT_NE(Overlay(), nullptr);
        EXPECT_EQ(Overlay()->mWaitState, c.waitState);
        EXPECT_FALSE(After());
        c.fulfil();
        Update();
        EXPECT_TRUE(After());
        // Before EndOverlay, so that a release seen here comes from the condition being met and
        // not from the overlay going. The minigame cases also use this step to set back the state
        // or the current minigame, which Reset does not touch.
        c.released();
        EndOverlay();
    }
}

TEST_F(ActionAnimationTest, GoingMidWaitReleasesWhatItForcedAndDisabledAndNothingElse) {
    // "all" disables three widgets and then stops at a wait that forces the rope, so one removal
    // has to undo both kinds of change. The other three scripts each force a different button or
    // the portrait.
    Load({{"all", "<disable-scene/><disable-hud/><disable-hudpanel/><pick-up-inventory inventory='rope'/>"},
          {"portrait", "<pick-up-character character='thistle'/>"},
          {"map", "<wait-for-map-open/>"},
          {"back", "<wait-for-map-close/>"}});
    for (const char* name : {"all", "portrait", "map", "back"}) {
        SCOPED_TRACE(name);
        Reset();
        // "back" needs an open map to have something to wait for, while "map" needs a closed one,
        // or its word would go on at once.
        mScreens.mMapOpen = std::string(name) == "back";
        Run(name);
        Update();
        ASSERT_NE(Overlay(), nullptr);
        // Makes sure that the removal below comes in the middle of a wait; otherwise the buttons
        // might have been released already.
        EXPECT_NE(Overlay()->mWaitState, 0);
        EndOverlay();
        EXPECT_EQ(Overlay(), nullptr);
        for (Widget* widget : {static_cast<Widget*>(mHostWidget), mHudWidget, mHud.mPanel}) {
            EXPECT_FALSE(Disabled(widget));
        }
        for (Widget* widget : {mRope, mParty.mPortrait, mHud.mMapButton, mHud.mBackButton}) {
            EXPECT_FALSE(Forced(widget));
        }
    }

    // What it did not disable stays as it was; a button shown in place of the forced one was
    // never forced by it, and keeps what others gave it.
    Reset();
    mHudWidget->mFlagsRemoveMask = kWidgetFlagMouse;
    Run("all");
    Update();
    // From here the inventory answers "rope" with another widget than the one the overlay forced.
    // The flag given to it stands for one set by somebody else, so it must survive the release.
    Widget* replacement = Add(mBag, 0);
    replacement->mFlagsAddMask = kWidgetFlagMouse;
    mInventory.mButtons["rope"] = replacement;
    // The draw flag is added while the overlay holds the panel. Only the mouse flag may be taken
    // out when it goes, leaving the draw flag alone; clearing the whole mask would lose it.
    mHud.mPanel->mFlagsRemoveMask = kWidgetFlagMouse | kWidgetFlagDraw;
    EndOverlay();
    EXPECT_TRUE(Forced(replacement));
    EXPECT_TRUE(Forced(mRope)); // no longer the inventory's: not reached
    EXPECT_EQ(mHud.mPanel->mFlagsRemoveMask, kWidgetFlagDraw);
}

TEST_F(ActionAnimationTest, IsTheOverlayOfTypeSevenActions) {
    // With no factory set, the overlay that the click opens is expected to be an ActionAnimation,
    // which the cast at the end of the test confirms.
    SetActionAnimationFactory(nullptr);
    Content(R"(
<scene name='yard'>
  <scene-state name='day' background='bg'/>
  <object name='crate'><object-state name='shut' image='red' x='100' y='100'>
    <interaction action='act7' action-type='7'/></object-state></object>
</scene>)",
            "<animation name='act7'><effect name='crate' state='open'/><click/></animation>");
    Enter("yard");
    // The crate's picture starts at 100, 100, so the click lands 50 to the right of and 50 below
    // its corner.
    Click(150, 150);
    Update();
    // The changed state proves that the script ran its first word. The overlay itself is looked at
    // afterwards, while the script's closing <click/> is still to be answered.
    EXPECT_EQ(mUniverse.mEntityStates["crate"].mState, "open");
    SceneObject* crate = Object("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(dynamic_cast<ActionAnimation*>(crate->GetActionOverlay()), nullptr);
}

} // namespace
