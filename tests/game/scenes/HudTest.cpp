// The HUD: Map and Back following the open screens, Map's place on the map, the skip button's
// show count and countdown, the hint overlays by what is open and the hint's recharge, the
// tooltips, the script events, Menu without a board, the skip question, and the panel's
// contents by priority.
#include "game/shell/ConfirmSkipMenu.h"
#include "tests/game/scenes/HudTestSupport.h"

namespace {

using hudtest::HudFixture;

constexpr int kMapX = 140; // Map and Back share the place at hud-button-x + dx
constexpr int kHintX = 60;
constexpr int kMenuX = 220;
constexpr int kButtonY = 50;

} // namespace

TEST_F(HudFixture, BackShowsWhileScreensAreOpenAndMapOtherwiseAndEachActsOnItsScreen) {
    Start();
    Hud* hud = TheHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(GetGameHud(), hud);
    EXPECT_EQ(hud->mZOrder, 5);
    EXPECT_TRUE(hud->GetMap()->mVisible);
    EXPECT_FALSE(hud->GetBack()->mVisible);
    EXPECT_FALSE(hud->GetSkipButton()->mVisible);

    // Two screens pushed and one popped: Back stays, Map stays away.
    hud->PushScreen();
    hud->PushScreen();
    hud->PopScreen();
    Update(10);
    EXPECT_TRUE(hud->GetBack()->mVisible);
    EXPECT_FALSE(hud->GetMap()->mVisible);
    EXPECT_FLOAT_EQ(hud->GetBack()->mOpacity, 1.0f);
    // Back closes the hidden-object screen before any other.
    DynamicWidget picture(0, 0, nullptr, 1.0f);
    DynamicWidget map(0, 0, nullptr, 1.0f);
    mScreens.mHiddenObjectScreen = &picture;
    mScreens.mMapScreen = &map;
    Click(kMapX, kButtonY);
    mScreens.mHiddenObjectScreen = nullptr;
    Click(kMapX, kButtonY);
    mScreens.mMapScreen = nullptr;
    Click(kMapX, kButtonY); // nothing open: nothing
    EXPECT_EQ(mScreens.mCalls, (std::vector<std::string>{"close hidden-object", "close map"}));

    // The second pop brings Map back; Map opens the map in the host, or closes an open one.
    hud->PopScreen();
    Update(10);
    EXPECT_FALSE(hud->GetBack()->mVisible);
    EXPECT_TRUE(hud->GetMap()->mVisible);
    EXPECT_EQ(hud->GetScreenCount(), 0);
    mScreens.mCalls.clear();
    const size_t children = mHostWidget->mChildren.size();
    Click(kMapX, kButtonY);
    EXPECT_EQ(mHostWidget->mChildren.size(), children + 1);
    EXPECT_EQ(PlayedCount("open_map"), 1);
    mScreens.mMapScreen = &map;
    Click(kMapX, kButtonY);
    mScreens.mMapScreen = nullptr;
    EXPECT_EQ(mScreens.mCalls, (std::vector<std::string>{"map", "close map"}));
}

TEST_F(HudFixture, MapIsEnabledOnlyInTheMapsLocationsAlsoWhileHidden) {
    Start();
    Hud* hud = TheHud();
    EXPECT_EQ(hud->GetMapLocations(), (std::set<std::string>{"quay"}));
    hud->OnSceneEntered("cove");
    EXPECT_TRUE(hud->GetMap()->mDisabled);
    EXPECT_TRUE(hud->GetMap()->GetInnerButton()->mDisabled);
    hud->PushScreen();
    hud->OnSceneEntered("quay");
    EXPECT_FALSE(hud->GetMap()->mDisabled);
    // A scene built in the host tells the HUD itself.
    hud->PopScreen();
    mHostWidget->AddWidget(new Scene(*FindSceneDefinition("cove")));
    EXPECT_TRUE(hud->GetMap()->mDisabled);
}

TEST_F(HudFixture, SkipButtonCountsDownOnlyWhileShownAndResumedAndTakesPressesAtTheEnd) {
    Start();
    Hud* hud = TheHud();
    SkipButton* skip = hud->GetSkipButton();
    ASSERT_EQ(skip->GetTotal(), 300); // "skip-timer0" seconds of 100 updates
    EXPECT_EQ(skip->GetBarWidth(), 0);

    // Enabled without a minigame shown: hidden, and the countdown stands still.
    hud->EnableSkipButton(true);
    Update(50);
    EXPECT_FALSE(skip->mVisible);
    EXPECT_EQ(skip->GetRemaining(), 300);
    // Shown while it counts down (disabled): it stays hidden.
    hud->ShowSkipButton();
    EXPECT_FALSE(skip->mVisible);
    // Enabled with a minigame shown: visible and counting.
    hud->EnableSkipButton(true);
    EXPECT_TRUE(skip->mVisible);
    EXPECT_TRUE(skip->mDisabled);
    Update(150);
    EXPECT_EQ(skip->GetRemaining(), 150);
    EXPECT_EQ(skip->GetBarWidth(), 40); // half of the bar's 80 pixels
    EXPECT_FLOAT_EQ(skip->GetTimerBar()->mAbsClip.x1, 10.0f);
    EXPECT_FLOAT_EQ(skip->GetTimerBar()->mAbsClip.x2, 50.0f);
    EXPECT_TRUE(skip->mDisabled);
    // Paused: it waits.
    skip->PauseTimer();
    Update(20);
    EXPECT_EQ(skip->GetRemaining(), 150);
    skip->ResumeTimer();
    Update(149);
    EXPECT_TRUE(skip->mDisabled);
    Update(1);
    EXPECT_FALSE(skip->mDisabled);
    EXPECT_EQ(skip->GetBarWidth(), 80);
    Update(10);
    EXPECT_EQ(skip->GetRemaining(), 0);

    // Pressed without a current minigame: nothing happens.
    const size_t children = mHostWidget->mChildren.size();
    Click(1180, 40);
    EXPECT_EQ(mHostWidget->mChildren.size(), children);

    // Hidden by the last minigame that showed it; a finish disables and pauses it.
    hud->HideSkipButton();
    EXPECT_FALSE(skip->mVisible);
    hud->EnableSkipButton(false);
    EXPECT_TRUE(skip->mDisabled);
    EXPECT_TRUE(skip->IsTimerPaused());
    EXPECT_EQ(skip->GetRemaining(), 300);
}

TEST_F(HudFixture, WithoutACountdownTheBarStaysEmptyAndTheButtonStaysDisabled) {
    // No difficulty chosen: "skip-timer-1", which is missing.
    mPlayer.mExpert = -1;
    Start();
    Hud* hud = TheHud();
    SkipButton* skip = hud->GetSkipButton();
    EXPECT_EQ(skip->GetTotal(), 0);
    hud->ShowSkipButton();
    hud->EnableSkipButton(true);
    Update(20);
    EXPECT_TRUE(skip->mVisible);
    EXPECT_TRUE(skip->mDisabled);
    EXPECT_EQ(skip->GetBarWidth(), 0);
}

struct HintCase {
    const char* name;
    bool hiddenObjectScreen;
    bool recharging;
    bool minigameScreen;
    const char* minigame; // the current minigame's name, or null
    bool map;
    const char* script;
    const char* text; // the overlay's "text", or ""
};

const HintCase kHints[] = {
    {"hidden-object screen, ready", true, false, false, nullptr, false, "hog_hint_refilled", ""},
    {"hidden-object screen, recharging", true, true, false, nullptr, false, "hog_hint_refilling_generic", ""},
    {"hidden-object before minigame screen", true, false, true, "tide", true, "hog_hint_refilled", ""},
    {"minigame with its help", false, false, true, "tide", false, "minigame_hint", "tide_help"},
    {"minigame without help", false, false, true, "cove", false, "minigame_hint", "generic_minigame_hint"},
    {"minigame screen without a minigame", false, false, true, nullptr, false, "minigame_hint",
     "generic_minigame_hint"},
    {"map", false, false, false, nullptr, true, "map_hint", ""},
    {"a scene", false, false, false, nullptr, false, "scene_hint", ""},
};

TEST_F(HudFixture, HintShowsOneOverlayByWhatIsOpen) {
    // "cove_help" is there but empty.
    Start("", "<id tag='tide_help' value='Turn the dial'/><id tag='cove_help' value=''/>");
    Hud* hud = TheHud();
    DynamicWidget screen(0, 0, nullptr, 1.0f);
    for (const HintCase& c : kHints) {
        SCOPED_TRACE(c.name);
        mScreens.mHiddenObjectScreen = c.hiddenObjectScreen ? &screen : nullptr;
        mScreens.mMapScreen = c.map ? &screen : nullptr;
        mMinigameScreen.mOpen = c.minigameScreen ? &screen : nullptr;
        MinigameSceneRecord record;
        record.mName = c.minigame != nullptr ? c.minigame : "";
        std::unique_ptr<scenetest::PlainMinigame> minigame;
        if (c.minigame != nullptr) minigame = std::make_unique<scenetest::PlainMinigame>(record);
        if (c.recharging) {
            hud->StartHintRecharge();
            Update(1);
        }
        ASSERT_EQ(hud->IsHintRecharging(), c.recharging);
        Click(kHintX, kButtonY);
        const std::vector<AnimationWidget*> overlays = HostChildren(c.script);
        ASSERT_EQ(overlays.size(), 1u);
        const auto text = overlays[0]->mVariables.find("text");
        EXPECT_EQ(text != overlays[0]->mVariables.end() ? text->second : "", c.text);
        minigame.reset();
        hud->FinishHintRecharge();
        Update(5); // the overlay ends
        EXPECT_TRUE(HostChildren(c.script).empty());
    }
    EXPECT_EQ(mUniverse.mHintsUsed, 0); // no charge is used outside a picture's list
}

TEST_F(HudFixture, HintRechargesBetweenItsSignalsShownOnlyWithAListAndEndsAtOnceByTheCode) {
    Start();
    Hud* hud = TheHud();
    Vellumizer* hint = hud->GetHintButton();
    hud->StartHintRecharge();
    AnimationWidget* animation = hint->GetRechargeAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->mVisible);
    hint->SetRechargeVisible(true);
    EXPECT_TRUE(animation->mVisible);
    Update(1);
    EXPECT_TRUE(hud->IsHintRecharging());
    Update(6);
    EXPECT_FALSE(hud->IsHintRecharging());
    Update(6);
    EXPECT_EQ(hint->GetRechargeAnimation(), nullptr); // its end left nothing behind
    // A new recharge shows as the last one was left.
    hud->StartHintRecharge();
    EXPECT_TRUE(hint->GetRechargeAnimation()->mVisible);
    Update(1);
    hud->FinishHintRecharge();
    EXPECT_FALSE(hud->IsHintRecharging());
    EXPECT_EQ(hint->GetRechargeAnimation(), nullptr);
    Update(20);
    EXPECT_FALSE(hud->IsHintRecharging());
}

TEST_F(HudFixture, ButtonTooltipRunsWhileTheMouseIsOverAndClosesByItsDoneScript) {
    Start();
    HudButton* menu = TheHud()->GetMenu();
    Manager()->MouseMove(kMenuX, kButtonY);
    AnimationWidget* tooltip = menu->GetTooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->mScript->mName, "hud_button_tooltip");
    EXPECT_EQ(tooltip->mVariables.at("text"), "Menu");
    EXPECT_TRUE(menu->GetInnerButton()->mIsOver);
    // Below the button's picture the frame takes nothing.
    Manager()->MouseMove(kMenuX, 300);
    EXPECT_EQ(menu->GetTooltip(), nullptr);
    EXPECT_FALSE(menu->GetInnerButton()->mIsOver);
    EXPECT_EQ(tooltip->mScript->mName, "hud_button_tooltip_done");
    Update(4);
    EXPECT_FALSE(menu->HasChild(tooltip));
}

TEST_F(HudFixture, OnlyTheWholeTextsHideAndShowTheHud) {
    Start();
    Hud* hud = TheHud();
    const struct {
        const char* text;
        bool visible;
    } events[] = {
        {"hide-hud ", true}, {"hide", true}, {"hide-hud", false}, {"show", false}, {"show-hud", true}};
    for (const auto& event : events) {
        hud->HandleScriptEvent(event.text);
        EXPECT_EQ(hud->mVisible, event.visible) << event.text;
    }
}

TEST_F(HudFixture, MenuWithoutABoardLeavesTheHostAsItIs) {
    Start();
    Click(kMenuX, kButtonY);
    Update(3);
    EXPECT_EQ(TheHud(), mHudWidget);
    EXPECT_TRUE(mHostWidget->HasChild(mHudWidget));
}

TEST_F(HudFixture, ConfirmingTheSkipRecordsAndFinishesTheCurrentMinigameOrOnlyCloses) {
    Start();
    MinigameSceneRecord record;
    record.mName = "tide";
    auto* minigame = new scenetest::PlainMinigame(record);
    mHostWidget->AddWidget(minigame);
    auto* question = new ConfirmSkipMenu();
    mHostWidget->AddWidget(question);
    question->Confirm();
    EXPECT_EQ(mUniverse.mSkipped, (std::vector<std::string>{"tide"}));
    EXPECT_EQ(minigame->GetState(), kMinigameComplete);
    Update(20); // the question fades out
    EXPECT_FALSE(mHostWidget->HasChild(question));
    minigame->Remove();
    Update(1);
    ASSERT_EQ(GetCurrentMinigame(), nullptr);
    question = new ConfirmSkipMenu();
    mHostWidget->AddWidget(question);
    question->Confirm();
    Update(20);
    EXPECT_EQ(mUniverse.mSkipped.size(), 1u);
    EXPECT_FALSE(mHostWidget->HasChild(question));
}

// Panel ----------------------------------------------------------------------------------------

struct PanelStep {
    const char* what;    // "push <p> <widget>", "inventory <p>", "remove <p>"
    const char* shown;   // the widget shown after it: "inventory", "a", "b"
    int height;          // the panel's height after it
    const char* removed; // widgets that have left the panel by now, in order of names
};

const PanelStep kPanel[] = {
    // A list over the inventory is shown at the content place with the picture's height.
    {"push 1 a", "a", 140, ""},
    // Its removal shows the inventory again; the list stays a hidden child.
    {"remove 1", "inventory", 100, ""},
    {"push 1 a", "a", 140, ""},
    // The inventory pushed at 5 over the list; removing 1 below the top takes the list at once.
    {"inventory 5", "inventory", 100, ""},
    {"remove 1", "inventory", 100, "a"},
    {"remove 5", "inventory", 100, "a"},
    // The inventory again at 1 over itself: nothing is pending.
    {"inventory 1", "inventory", 100, "a"},
    {"remove 1", "inventory", 100, "a"},
    // A second widget at the top priority: the first is hidden and removed by the switch.
    {"push 1 b", "b", 140, "a"},
    {"push 1 c", "c", 140, "ab"},
    // Nothing at 2: nothing happens.
    {"remove 2", "c", 140, "ab"},
    // A push below the top waits hidden; the one it replaces there goes at the next switch.
    {"inventory 5", "inventory", 100, "ab"},
    {"push 1 d", "inventory", 100, "ab"},
    {"remove 5", "d", 140, "abc"},
};

TEST_F(HudFixture, PanelShowsItsContentOfTheHighestPriority) {
    Start();
    HudPanel* panel = TheHud()->GetPanel();
    Inventory* inventory = Bar();
    ASSERT_EQ(panel->GetShownContent(), inventory);
    EXPECT_TRUE(panel->IsInventoryShown());
    EXPECT_EQ(panel->mHeight, 100);
    EXPECT_FLOAT_EQ(panel->mY, 620.0f);
    std::map<std::string, DynamicWidget*> widgets;
    for (const char* name : {"a", "b", "c", "d"})
        widgets[name] = new DynamicWidget(0, 0, nullptr, 1.0f); // the panel owns them once pushed
    std::set<std::string> pushed;
    for (const PanelStep& step : kPanel) {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        const int priority = what[what.find(' ') + 1] - '0';
        if (what.rfind("push", 0) == 0) {
            pushed.insert(what.substr(what.size() - 1));
            panel->PushWidget(widgets[what.substr(what.size() - 1)], priority);
        } else if (what.rfind("inventory", 0) == 0)
            panel->PushInventory(priority);
        else
            panel->RemoveContent(priority);
        const std::string shown = step.shown;
        Widget* expected = shown == "inventory" ? static_cast<Widget*>(inventory) : widgets[shown];
        EXPECT_EQ(panel->GetShownContent(), expected);
        EXPECT_TRUE(expected->mVisible);
        EXPECT_EQ(panel->IsInventoryShown(), shown == "inventory");
        EXPECT_EQ(panel->mHeight, step.height);
        EXPECT_FLOAT_EQ(panel->mY, static_cast<float>(720 - step.height));
        std::string removed;
        for (const auto& [name, widget] : widgets)
            if (pushed.count(name) != 0 && !panel->HasChild(widget)) removed += name;
        EXPECT_EQ(removed, step.removed);
        for (const auto& [name, widget] : widgets) {
            if (!panel->HasChild(widget)) continue;
            EXPECT_EQ(widget->mVisible, widget == expected) << name;
            EXPECT_FLOAT_EQ(widget->mX, 100.0f) << name; // the content place
            EXPECT_FLOAT_EQ(widget->mY, 20.0f) << name;
        }
    }
    // The inventory is never taken.
    EXPECT_TRUE(panel->HasChild(inventory));
    EXPECT_FLOAT_EQ(inventory->mX, 0.0f);
}

TEST_F(HudFixture, LayoutsMoveThePanelAndTheSkipButton) {
    Start();
    Hud* hud = TheHud();
    hud->CenterPanelLayout();
    EXPECT_FLOAT_EQ(hud->GetPanel()->mX, 200.0f);
    EXPECT_FLOAT_EQ(hud->GetSkipButton()->mY, 560.0f);
    hud->DefaultLayout();
    EXPECT_FLOAT_EQ(hud->GetPanel()->mX, 0.0f);
    EXPECT_FLOAT_EQ(hud->GetSkipButton()->mY, 20.0f);
}
