// Scene items: which interaction a click or a dropped item runs, the twelve action types with
// their overlays and holds, the changes they apply once (also when the overlay goes early or
// says "complete"), and the cursor over an item.
#include "tests/game/scenes/SceneTestSupport.h"

#include <sstream>

namespace {

using scenetest::SceneFixture;

// A square trigger of 80 pixels at the cell (column, row) of a 90-pixel grid.
std::string Square(int cell) {
    // Twelve cells make a row, and the offset of 5 leaves 10 pixels between neighbouring squares,
    // so a point lies in one trigger at most. Cell 13 is column 1 of row 1: its square starts at
    // 95,95 and ends at 175,175.
    const int x = (cell % 12) * 90 + 5;
    const int y = (cell / 12) * 90 + 5;
    std::ostringstream out;
    // The corners go round the square, from the top left by way of the right side to the bottom
    // left. In a crossed order the edges would cut through each other and the polygon would no
    // longer cover the cell.
    out << "<point x='" << x << "' y='" << y << "'/><point x='" << x + 80 << "' y='" << y << "'/><point x='"
        << x + 80 << "' y='" << y + 80 << "'/><point x='" << x << "' y='" << y + 80 << "'/>";
    return out.str();
}

// The middle of that cell, where a click lands on it.
int CellX(int cell) {
    // 45 is the margin of 5 plus half of the 80-pixel side. Cell 12 opens the second row, so its
    // middle is 45,135, the point the construction row expects in its record.
    return (cell % 12) * 90 + 45;
}
int CellY(int cell) {
    return (cell / 12) * 90 + 45;
}

// One row pairs an interaction with what a click on it must cause. A row without an overlay or a
// record holds "" and not null, because the tests build a std::string from both fields, and that
// needs a valid pointer.
struct ActionCase {
    // Goes into SCOPED_TRACE, so a failed check inside the loops tells which row it belongs to.
    const char* name;
    const char* interaction; // the attributes of the interaction
    const char* overlay;     // the script of the overlay it leaves in the host, or ""
    bool holds;              // the scene is held while the overlay runs
    const char* record;      // what the host or inventory was asked (from the middle of the square), or ""
};

// The index of a row is also its cell, its trigger "t<index>" and its counter "n<index>". A row
// put in the middle shifts the ones after it, so the points in their records and the checks on
// "t10" and "t11" (the two gifts) must move along.
const ActionCase kActions[] = {
    {"scene change", "action='elsewhere' action-type='0' transition='fade'", "", false,
     "load elsewhere fade"},
    {"hidden-object screen", "action='attic' action-type='1'", "", false, "screen 1 attic 135,45"},
    {"popup minigame", "action='tide' action-type='2'", "", false, "popup 2 tide 225,45"},
    {"dialog", "action='hello' action-type='3' character='1'", "character_dialog", true, ""},
    {"top dialog, blocking", "action='hello' action-type='4' blocking='true'", "character_topdialog", true,
     ""},
    {"top dialog", "action='hello' action-type='4'", "character_topdialog", false, ""},
    {"bottom dialog", "action='hello' action-type='5'", "character_bottomdialog", true, ""},
    {"tooltip", "action='hello' action-type='6'", "tooltip_dialog", false, ""},
    {"tooltip, blocking", "action='hello' action-type='6' blocking='1'", "tooltip_dialog", true, ""},
    {"action script", "action='act' action-type='7'", "act", true, ""},
    {"gift", "action=' rope , oil_can,' action-type='8'", "gift", true, "give [rope][oil_can][] 945,45"},
    {"gift kept", "action='rope' action-type='8' retain='true'", "gift", true, "give [rope] 1035,45"},
    {"construction", "action='lamp' action-type='9'", "build", true, "construct lamp 45,135"},
    {"achievement on a trigger", "action='medal' action-type='10'", "", false, ""},
    {"cleared elsewhere", "action='other' action-type='11'", "", false, ""},
    {"unknown type", "action='x' action-type='42'", "", false, ""},
    {"no action text", "action-type='3'", "", false, ""},
};

// One trigger per case; every interaction counts its runs in the offset of "n<cell>".
std::string ActionScene() {
    // The state's name and attributes stay the same for the whole table; what differs per trigger
    // is the square, the interaction and the counter, so a click can be traced to its row by the
    // counter alone.
    std::string scene = "<scene name='s'><scene-state name='a' background='bg'/>";
    for (size_t i = 0; i < std::size(kActions); ++i) {
        const std::string cell = std::to_string(i);
        scene += "<trigger name='t" + cell + "'>" + Square(static_cast<int>(i)) +
                 "<trigger-state name='on'>" + "<interaction " + kActions[i].interaction +
                 "><effect name='n" + cell + "' state='next'/></interaction></trigger-state></trigger>";
    }
    // The second scene is there for the "cleared elsewhere" row, whose action names it while "s"
    // is the scene on show.
    return scene + "</scene><scene name='other'><scene-state name='x'/></scene>";
}

} // namespace

// Runs the whole table in one scene, so a hold or an overlay left behind by one row would also
// upset the rows after it. Each row is looked at twice: straight after the click, while an overlay
// may run, and again after the updates that let it end.
TEST_F(SceneFixture, EachActionTypeDoesItsWorkHoldsWhileItRunsAndAppliesItsChangesOnce) {
    Content(ActionScene(), "", "<inventory name='rope' uses='3'/>");
    Scene* scene = Enter("s");
    for (size_t i = 0; i < std::size(kActions); ++i) {
        const ActionCase& c = kActions[i];
        SCOPED_TRACE(c.name);
        const std::string counter = "n" + std::to_string(i);
        // Both logs are emptied before the click, since the comparison below is with the complete
        // list of calls and would otherwise still contain those of earlier rows.
        mHost.mCalls.clear();
        mInventory.mCalls.clear();
        Trigger* trigger = TriggerNamed("t" + std::to_string(i));
        ASSERT_NE(trigger, nullptr);
        Click(CellX(static_cast<int>(i)), CellY(static_cast<int>(i)));

        const std::string overlay = c.overlay;
        AnimationWidget* running = trigger->GetActionOverlay();
        // Compares two booleans, so the check fails both when an expected overlay is missing and
        // when a row that expects none has started one.
        EXPECT_EQ(running != nullptr, !overlay.empty());
        if (running != nullptr) {
            EXPECT_EQ(running->mScript->mName, overlay);
            EXPECT_EQ(running->mParent, mHostWidget);
            EXPECT_EQ(Entry(counter).mOffset, 0); // the changes wait for the overlay
        }
        // The count is 1 while the scene is free, and one hold takes it to 0. It is a count and
        // not a flag, so a hold given back twice would show up as 2 in the check after the
        // updates.
        EXPECT_EQ(scene->GetInteractiveCount(), c.holds ? 0 : 1);
        // Joins the two logs, host first. A row expects one call at most, so the order matters
        // little, but a call that went to both places or twice to one of them makes the list too
        // long.
        std::vector<std::string> calls = mHost.mCalls;
        calls.insert(calls.end(), mInventory.mCalls.begin(), mInventory.mCalls.end());
        const std::string record = c.record;
        EXPECT_EQ(calls, record.empty() ? std::vector<std::string>{} : std::vector<std::string>{record});

        Update(8);
        // A gift's giver has left the scene by now.
        trigger = TriggerNamed("t" + std::to_string(i));
        // The lookup gives null for row 10, whose trigger is out of the scene by now. Its hold and
        // its counter are still checked below, as neither is read from the trigger.
        if (trigger != nullptr) {
            EXPECT_EQ(trigger->GetActionOverlay(), nullptr);
        }
        // An empty name stands for "no overlay", so there is nothing to look for among the host's
        // children.
        if (!overlay.empty()) {
            EXPECT_TRUE(HostChildren(overlay).empty());
        }
        EXPECT_EQ(scene->GetInteractiveCount(), 1);
        // Exactly 1 for each row: the changes are applied whether or not an overlay ran, and also
        // for the unknown type and the interaction without an action text.
        EXPECT_EQ(Entry(counter).mOffset, 1);
    }
    // The gift without "retain" took its giver out of the scene; the kept one stays.
    EXPECT_EQ(Entry("t10").mState, Universe::kGone);
    // Row 10 has no "retain" and row 11 has "retain='true'"; the two lookups show that this
    // attribute decides whether the trigger survives its gift.
    EXPECT_EQ(TriggerNamed("t10"), nullptr);
    ASSERT_NE(TriggerNamed("t11"), nullptr);
    EXPECT_TRUE(TriggerNamed("t11")->mVisible);
    // Type 11 of another scene: cleared silently.
    EXPECT_EQ(mUniverse.mCleared.count("other"), 1u);
    // Neither the achievement nor the clearing of the other scene may be heard, and the badge is
    // asked of the scene on show, which has not been cleared itself.
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(scene->GetClearBadge(), nullptr);
}

TEST_F(SceneFixture, TheDialogsReadTheCharacterAndTheTextAndANonBlockingOneLetsClicksThrough) {
    Content(
        "<scene name='s'><scene-state name='a'/>"
        "<trigger name='talk'>" +
        Square(0) +
        "<trigger-state name='on'><interaction action='hello' action-type='3' character='1'/></trigger-state>"
        "</trigger><trigger name='nobody'>" +
        Square(1) +
        "<trigger-state name='on'><interaction action='who' action-type='5' character='99'/></trigger-state>"
        "</trigger><trigger name='tip'>" +
        Square(2) +
        "<trigger-state name='on'><interaction action='look' action-type='6'/></trigger-state></trigger>"
        "<trigger name='top'>" +
        Square(3) +
        "<trigger-state name='on'><interaction action='hm' "
        "action-type='4'/></trigger-state></trigger></scene>");
    Enter("s");
    Click(CellX(0), CellY(0));
    AnimationWidget* dialog = TriggerNamed("talk")->GetActionOverlay();
    ASSERT_NE(dialog, nullptr);
    // The number in the character attribute picks the name that the script receives: 1 gives
    // "thistle". The action text is handed on unchanged as "text".
    EXPECT_EQ(dialog->mVariables["character"], "thistle");
    EXPECT_EQ(dialog->mVariables["text"], "hello");
    EXPECT_TRUE(dialog->mMouseVisible);
    // The dialog holds the scene, so it has to run out before the click on the next trigger can do
    // anything.
    Update(8);

    // An index outside the characters gives an empty name.
    Click(CellX(1), CellY(1));
    ASSERT_NE(TriggerNamed("nobody")->GetActionOverlay(), nullptr);
    EXPECT_EQ(TriggerNamed("nobody")->GetActionOverlay()->mVariables["character"], "");
    Update(8);

    Click(CellX(2), CellY(2));
    ASSERT_NE(TriggerNamed("tip")->GetActionOverlay(), nullptr);
    // A tooltip has no speaker, so the variable must be absent and not merely empty; count tells
    // the two apart without adding an entry.
    EXPECT_EQ(TriggerNamed("tip")->GetActionOverlay()->mVariables.count("character"), 0u);
    Update(8);

    // Under a dialog that does not block, the scene takes the next click.
    Click(CellX(3), CellY(3));
    AnimationWidget* top = TriggerNamed("top")->GetActionOverlay();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->mMouseVisible);
    // The top dialog is still running here, as no Update lies between the two clicks. The click
    // reaches "talk" because the overlay takes no mouse input and holds nothing.
    Click(CellX(0), CellY(0));
    EXPECT_NE(TriggerNamed("talk")->GetActionOverlay(), nullptr);
}

// Cuts each overlay short by hand. Removing it must finish the action exactly as its natural end
// does: the trigger lets go of it, the hold is given back and the changes are applied.
TEST_F(SceneFixture, AnOverlayThatGoesEarlyOrSaysCompleteEndsItsActionOnce) {
    Content(ActionScene(), "", "<inventory name='rope' uses='3'/>");
    Scene* scene = Enter("s");
    for (size_t i = 0; i < std::size(kActions); ++i) {
        // Rows without an overlay finish within the click, so there is nothing to remove.
        if (std::string(kActions[i].overlay).empty()) continue;
        SCOPED_TRACE(kActions[i].name);
        Trigger* trigger = TriggerNamed("t" + std::to_string(i));
        ASSERT_NE(trigger, nullptr);
        Click(CellX(static_cast<int>(i)), CellY(static_cast<int>(i)));
        Update();
        AnimationWidget* overlay = trigger->GetActionOverlay();
        ASSERT_NE(overlay, nullptr);
        // The checks that follow come without an Update in between, so the action has to end
        // inside Remove itself and not in a later frame.
        overlay->Remove();
        EXPECT_EQ(trigger->GetActionOverlay(), nullptr);
        EXPECT_EQ(scene->GetInteractiveCount(), 1);
        EXPECT_EQ(Entry("n" + std::to_string(i)).mOffset, 1);
        // Time for a second ending to show itself: if the overlay's end were handled again, the
        // counter would read 2. From here on the test reads the entry and not the trigger, because
        // the gift in row 10 takes its giver out of the scene.
        Update(8);
        EXPECT_EQ(Entry("n" + std::to_string(i)).mOffset, 1);
    }
}

// The script says "complete" during the click, long before it ends. Its two endings must count as
// one, so the trigger forgets the overlay at the first, while the widget stays in the host until
// its script is through.
TEST_F(SceneFixture, ACompleteSignalAppliesTheChangesAtOnceAndTheOverlaysLaterEndIsIgnored) {
    Content("<scene name='s'><scene-state name='a'/><trigger name='t'>" + Square(0) +
            "<trigger-state name='on'><interaction action='act_early' action-type='7'>"
            "<effect name='n' state='next'/></interaction></trigger-state></trigger></scene>");
    Scene* scene = Enter("s");
    Click(CellX(0), CellY(0));
    EXPECT_EQ(Entry("n").mOffset, 1);
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
    EXPECT_EQ(TriggerNamed("t")->GetActionOverlay(), nullptr);
    EXPECT_EQ(HostChildren("act_early").size(), 1u); // it plays on
    Update(8);
    EXPECT_TRUE(HostChildren("act_early").empty());
    EXPECT_EQ(Entry("n").mOffset, 1);
    // A second release by the late end would raise this to 2, and a later single hold would then
    // no longer stop the scene.
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
}

TEST_F(SceneFixture, WithoutAnInventoryAGiftGoesIntoTheUniverseAtOnceAndNothingIsHeld) {
    Content("<scene name='s'><scene-state name='a'/><trigger name='basket'>" + Square(0) +
                "<trigger-state name='on'><interaction action='rope, oil_can, rope' action-type='8'>"
                "<effect name='n' state='next'/></interaction></trigger-state></trigger>"
                "<trigger name='build'>" +
                Square(1) +
                "<trigger-state name='on'><interaction action='lamp' action-type='9'>"
                "<effect name='m' state='next'/></interaction></trigger-state>"
                "</trigger></scene>",
            "", "<inventory name='rope' uses='3'/>");
    // Both are taken away before the scene is entered, so the gift finds neither an inventory to
    // hand its items to nor a factory for its overlay.
    SetGameInventory(nullptr);
    SetActionAnimationFactory(nullptr);
    Scene* scene = Enter("s");
    Click(CellX(0), CellY(0));
    // "rope" is listed twice and brings 3 uses each time, which makes 6. "oil_can" has no
    // inventory entry of its own and counts as 1. The order list names an item once, at its first
    // appearance.
    EXPECT_EQ(mUniverse.mInventory["rope"], 6);
    EXPECT_EQ(mUniverse.mInventory["oil_can"], 1);
    EXPECT_EQ(mUniverse.mInventoryOrder, (std::vector<std::string>{"rope", "oil_can"}));
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
    EXPECT_EQ(Entry("n").mOffset, 1);
    EXPECT_EQ(TriggerNamed("basket"), nullptr);
    // A construction without an inventory is refused: it starts nothing, holds nothing and
    // changes nothing.
    Click(CellX(1), CellY(1));
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
    // "-" is what an entry reads as long as no change has given it a state.
    EXPECT_EQ(Entry("m").mState, "-");
}

TEST_F(SceneFixture, AClickRunsTheFirstInteractionWithoutAnItemAndADropTheFirstThatTakesIt) {
    // Type 42 is unknown to the game: it starts nothing but still applies its changes, so the
    // state of "ran" tells which interaction was chosen. The order in the list matters, because
    // the "*" stands before the one for "rope".
    Content(
        "<scene name='s'><scene-state name='a'/><trigger name='t'>" + Square(0) +
        "<trigger-state name='on'>"
        "<interaction inventory='key' action='x' action-type='42'><effect name='ran' "
        "state='key'/></interaction>"
        "<interaction action='x' action-type='42'><effect name='ran' state='click'/></interaction>"
        "<interaction inventory='*' action='x' action-type='42' use-inventory='false' hold-inventory='true'>"
        "<effect name='ran' state='any'/></interaction>"
        "<interaction inventory='rope' action='x' action-type='42'><effect name='ran' "
        "state='rope'/></interaction>"
        "</trigger-state></trigger></scene>");
    Enter("s");
    Trigger* trigger = TriggerNamed("t");
    Click(CellX(0), CellY(0));
    EXPECT_EQ(Entry("ran").mState, "click");
    // Puts the entry back to "-", so that a run by one of the next two clicks could be seen.
    mUniverse.mEntityStates.erase("ran");
    Click(CellX(0), CellY(0), 2); // the second press of a double click
    Click(CellX(0), CellY(0), -1);
    EXPECT_EQ(Entry("ran").mState, "-");

    const struct {
        const char* item;
        const char* ran;
        bool use, hold;
    } drops[] = {{"key", "key", true, false}, {"rope", "any", false, true}, {"lens", "any", false, true}};
    for (const auto& drop : drops) {
        // Both start as true, so a false in the table must have been written by the call: "key"
        // has to clear hold, and the "*" interaction has to clear use. "rope" gets "any" because
        // the "*" comes first.
        bool use = true, hold = true;
        EXPECT_TRUE(trigger->UseInventoryItem(drop.item, &use, &hold));
        EXPECT_EQ(Entry("ran").mState, drop.ran) << drop.item;
        EXPECT_EQ(use, drop.use) << drop.item;
        EXPECT_EQ(hold, drop.hold) << drop.item;
    }
}

TEST_F(SceneFixture, TheCursorFollowsTheClickInteractionAndGoesWhenItsScriptEnds) {
    const struct {
        int cursor;
        const char* name;
    } names[] = {{0, "scene_cursor0"},
                 {7, "scene_cursor7"},
                 {8, "mghog_cursor"},
                 {9, "dialog_cursor"},
                 {10, "tooltip_cursor"},
                 {11, "inventory_cursor"},
                 {12, ""},
                 {-1, ""}};
    // The eight table rows fill cells 0 to 7. Cursors 0 and 7 give numbered names, 8 to 11 names
    // of their own, and numbers beyond either end give an empty name.
    std::string scene = "<scene name='s'><scene-state name='a'/>";
    for (size_t i = 0; i < std::size(names); ++i)
        scene += "<trigger name='c" + std::to_string(i) + "'>" + Square(static_cast<int>(i)) +
                 "<trigger-state name='on'><interaction action='x' action-type='42' cursor='" +
                 std::to_string(names[i].cursor) + "'/></trigger-state></trigger>";
    scene += "<trigger name='short'>" + Square(20) +
             "<trigger-state name='on'><interaction action='x' action-type='42' cursor='3'/></trigger-state>"
             "</trigger></scene>";
    // Of the named cursors used below, this one gets a script that ends after a short pause, to
    // test an ending that no mouse movement causes.
    Content(scene, "<animation name='scene_cursor3'><pause time='2'/></animation>");
    Enter("s");
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(TriggerNamed("c" + std::to_string(i))->GetCursorName(), names[i].name) << names[i].cursor;

    Manager()->MouseMove(CellX(0), CellY(0));
    AnimationWidget* cursor = TriggerNamed("c0")->GetCursorWidget();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->mParent, Manager());
    // This 11 is the cursor number of the application, not the cursor='11' of the table above.
    EXPECT_EQ(mApp->mCursorNumber, 11); // the widget is the cursor
    // Moving on to an item whose cursor script is missing shows the pointer.
    Manager()->MouseMove(CellX(1), CellY(1));
    EXPECT_EQ(TriggerNamed("c0")->GetCursorWidget(), nullptr);
    EXPECT_EQ(TriggerNamed("c1")->GetCursorWidget(), nullptr);
    EXPECT_EQ(mApp->mCursorNumber, 0);

    // A cursor script that ends by itself hands the pointer back.
    Manager()->MouseMove(CellX(20), CellY(20));
    ASSERT_NE(TriggerNamed("short")->GetCursorWidget(), nullptr);
    EXPECT_EQ(mApp->mCursorNumber, 11);
    // Longer than the script's pause of 2, so it ends while the mouse stays where it is.
    Update(4);
    EXPECT_EQ(TriggerNamed("short")->GetCursorWidget(), nullptr);
    EXPECT_EQ(mApp->mCursorNumber, 0);
    // This point is in column 5 of row 5, where no trigger lies. Leaving an item whose cursor has
    // already gone must not change the pointer again.
    Manager()->MouseMove(500, 500);
    EXPECT_EQ(mApp->mCursorNumber, 0);
}
