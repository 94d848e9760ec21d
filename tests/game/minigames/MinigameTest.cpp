// The minigame base: idle until its entity state says "start", the setup convention (the
// script read as data), the solved path and its pause, the saved words on leaving, the effects
// at once or through the screen, the skip button's show count, the intro dialog, the chain of
// next minigames behind the cross-fade, and the factory's type words.
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::kProbeType;
using minigametest::Lever;
using minigametest::MinigameFixture;
using minigametest::Probe;

// The container of a popup minigame 400 x 300 lies at (440, 210).
constexpr int kPopupX = 440;
constexpr int kPopupY = 210;

Probe* AsProbe(Minigame* minigame) {
    auto* probe = dynamic_cast<Probe*>(minigame);
    EXPECT_NE(probe, nullptr);
    return probe;
}

} // namespace

TEST_F(MinigameFixture, AMinigameWaitsIdleUntilItsEntityStateIsStartAtEntryOrAtARefresh) {
    Content("<scene name='m' minigame='probe' background='bg'>" + Lever("lever", "m", "start") +
                "</scene>"
                "<scene name='auto' minigame='probe' auto-start='true'/>",
            "<minigame name='m' size='3'><piece at='1'/></minigame><minigame name='auto'/>");
    Probe* probe = AsProbe(Popup("m"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(GetCurrentMinigame(), probe);
    EXPECT_EQ(probe->mImage, GetImageByName("bg"));
    EXPECT_EQ(probe->mWidth, 400);
    EXPECT_EQ(probe->GetState(), kMinigameIdle);
    EXPECT_EQ(probe->mSetups, 0);
    // Idle: the inventory is in the panel and the skip is not offered.
    EXPECT_EQ(mHud.mPanel, std::vector<std::string>{"push 1"});
    EXPECT_EQ(mHud.mEnableCalls, std::vector<bool>{false});
    EXPECT_EQ(mHud.mShows, 1);
    // A refresh that changes nothing of its own starts nothing.
    probe->RefreshState();
    EXPECT_EQ(probe->GetState(), kMinigameIdle);

    // The lever's action sets "start"; the refresh after it starts the puzzle.
    Click(kPopupX + 50, kPopupY + 50);
    EXPECT_EQ(Entry("m").mState, "start");
    EXPECT_EQ(probe->GetState(), kMinigamePlaying);
    EXPECT_EQ(probe->mSetups, 1);
    EXPECT_EQ(probe->mParameter, "3");
    EXPECT_EQ(probe->mWords, std::vector<std::string>{"piece"});
    EXPECT_TRUE(probe->IsSetupDone());
    EXPECT_TRUE(mHud.SkipButtonShows());
    probe->RefreshState();
    EXPECT_EQ(probe->mSetups, 1);

    // "auto-start" writes "start" and starts on entry, without the inventory.
    mHud.mPanel.clear();
    Minigame* automatic = Embedded("auto");
    EXPECT_EQ(Entry("auto"), (EntityStateEntry{"start", 0}));
    EXPECT_EQ(automatic->GetState(), kMinigamePlaying);
    EXPECT_TRUE(mHud.mPanel.empty());
}

TEST_F(MinigameFixture, ThePuzzleReadsItsFirstCommandsAttributesThenEachCommandWhoseConditionHolds) {
    Content("<scene name='m' minigame='probe' auto-start='true'/>"
            "<scene name='bare' minigame='probe' auto-start='true'/>",
            // The first command's "if" is one of its attributes; the others are conditions.
            "<minigame name='m' size='4' if='never' pause='7'><piece at='1'/><skip if='nothing'/>"
            "<group><piece at='2'/></group><piece at='3' unless='nothing'/><oops unless='1'/></minigame>");
    Probe* probe = AsProbe(Embedded("m"));
    EXPECT_EQ(probe->mParameter, "4");
    EXPECT_EQ(probe->mPause, 7);
    EXPECT_EQ(probe->mWords, (std::vector<std::string>{"piece", "group", "piece", "piece"}));
    EXPECT_EQ(probe->mBoard, (MinigameProgress{1, 2, 3}));
    // Running out of script while Setup reads it is no solved report.
    EXPECT_FALSE(probe->IsSolvePending());

    // A minigame without a script of its name builds from nothing.
    Probe* bare = AsProbe(Embedded("bare"));
    EXPECT_EQ(bare->mSetups, 1);
    EXPECT_TRUE(bare->mWords.empty());
    EXPECT_EQ(bare->mPause, 1);
}

TEST_F(MinigameFixture, ASolvedReportBlocksTheMouseForThePauseThenFinishes) {
    // "pause" absent, 0, negative or 150: one update at the least.
    const struct {
        const char* name;
        const char* pause;
        int updates;
    } cases[] = {{"absent", nullptr, 1}, {"zero", "0", 1}, {"negative", "-3", 1}, {"long", "150", 150}};
    std::string minigames, scripts;
    for (const auto& c : cases) {
        minigames += std::string("<scene name='") + c.name + "' minigame='inv-puzzle' auto-start='true'>" +
                     Lever("lever", "touched", c.name) + "<effect name='done' state='" + c.name +
                     "'/></scene>";
        scripts += std::string("<minigame name='") + c.name + "'" +
                   (c.pause != nullptr ? std::string(" pause='") + c.pause + "'" : "") + "/>";
    }
    Content(minigames, scripts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The inventory puzzle reports as it starts.
        Minigame* minigame = Embedded(c.name);
        EXPECT_TRUE(minigame->IsSolvePending());
        EXPECT_TRUE(MouseBlocked());
        // While the pause runs no widget takes the mouse.
        Update(c.updates - 1);
        Click(50, 50);
        EXPECT_NE(Entry("touched").mState, c.name);
        EXPECT_EQ(minigame->GetState(), kMinigamePlaying);
        EXPECT_EQ(UpdatesUntilComplete(minigame), 1);
        EXPECT_EQ(Entry("done").mState, c.name);
        // Complete outside a screen, it stays, and gives the mouse back.
        EXPECT_FALSE(MouseBlocked());
        Click(50, 50);
        EXPECT_EQ(Entry("touched").mState, c.name);
        // Reports after completion are ignored.
        minigame->OnScriptFinished();
        EXPECT_EQ(minigame->GetState(), kMinigameComplete);
    }
}

TEST_F(MinigameFixture, AReportWhileSetupRunsIsDroppedUnlessItComesThroughOnSolved) {
    Content("<scene name='m' minigame='probe' auto-start='true'/>"
            "<scene name='restored' minigame='probe' auto-start='true'/>",
            "<minigame name='m' pause='2'><piece at='1'/></minigame>"
            "<minigame name='restored' pause='2'><piece at='1'/></minigame>");
    Probe::sReportDuringSetup = true;
    Minigame* minigame = Embedded("m");
    EXPECT_FALSE(minigame->IsSolvePending());
    EXPECT_FALSE(MouseBlocked());
    // The next report after Setup counts.
    minigame->OnScriptFinished();
    EXPECT_TRUE(minigame->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(minigame), 2);

    // A board that comes back solved reports at the end of Setup and finishes by itself.
    Probe::sReportDuringSetup = false;
    Probe::sSolvedWhenRestored = true;
    World().mMinigames["restored"] = {4};
    Minigame* restored = Embedded("restored");
    EXPECT_TRUE(restored->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(restored), 2);
}

TEST_F(MinigameFixture, LeavingStoresTheBoardWhilePlayingWhatItReadWhileIdleAndNothingOnceComplete) {
    Content("<scene name='idle' minigame='probe'/>"
            "<scene name='playing' minigame='probe' auto-start='true'/>"
            "<scene name='wrong' minigame='probe' auto-start='true'/>"
            "<scene name='complete' minigame='probe' auto-start='true'/>",
            "<minigame name='playing'><piece at='1'/><piece at='5'/></minigame>"
            "<minigame name='wrong'><piece at='1'/><piece at='5'/></minigame>"
            "<minigame name='complete'><piece at='1'/></minigame>");
    const struct {
        const char* name;
        MinigameProgress saved;
        MinigameProgress stored;
    } cases[] = {
        {"idle", {7, 8, 9}, {7, 8, 9}},
        // Words read back wrap into what they index (0xFFFFFFFF is -1).
        {"playing", {12, 0xFFFFFFFFu}, {2, 9}},
        // Another length than the layout's is no board: the scripted start.
        {"wrong", {3, 3, 3}, {1, 5}},
        {"complete", {4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World().mMinigames[c.name] = c.saved;
        Minigame* minigame = Embedded(c.name);
        if (std::string(c.name) == "complete") minigame->FinishMinigame();
        minigame->Remove();
        Update();
        EXPECT_EQ(World().mMinigames[c.name], c.stored);
    }
}

TEST_F(MinigameFixture, EffectsGoToTheOpenScreenWhichAppliesThemWhenItHasClosedAndElseApplyAtOnce) {
    Content("<scene name='m' minigame='probe' auto-start='true'><effect name='door' state='next'/></scene>",
            "<minigame name='m'/>");
    Minigame* popup = Popup("m");
    mHud.mPanel.clear();
    popup->FinishMinigame();
    EXPECT_EQ(popup->GetState(), kMinigameComplete);
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
    EXPECT_EQ(mScreens.mCloses[0], &popup->GetDefinition().mEffects);
    EXPECT_EQ(Entry("door").mState, "-");
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_EQ(mHud.mPanel, std::vector<std::string>{"remove 1"});
    // A second finish (a skip after the solve) changes nothing.
    popup->FinishMinigame();
    EXPECT_EQ(mScreens.mCloses.size(), 1u);
    mScreens.EndClose();
    Update();
    EXPECT_EQ(Entry("door").mOffset, 1);
    EXPECT_EQ(mHud.mShows, 0);

    // Without a screen they apply at once, once.
    Minigame* embedded = Embedded("m");
    embedded->FinishMinigame();
    embedded->FinishMinigame();
    EXPECT_EQ(Entry("door").mOffset, 2);
    EXPECT_EQ(mScreens.mCloses.size(), 1u);
}

TEST_F(MinigameFixture, TheSkipButtonIsShownOnceAMinigameAndHiddenAsOftenAsShown) {
    Content("<scene name='m' minigame='probe' auto-start='true'/><scene name='idle' minigame='probe'/>",
            "<minigame name='m'/>");
    Minigame* minigame = Popup("m");
    // Entering asks before the start (not playing yet, so not skippable), the start after.
    EXPECT_EQ(mHud.mEnableCalls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mHud.SkipButtonShows());
    // A full screen hides the minigame and shows it again.
    minigame->SetVisible(false);
    minigame->SetVisible(false);
    EXPECT_EQ(mHud.mShows, 0);
    minigame->SetVisible(true);
    EXPECT_EQ(mHud.mShows, 1);
    // One that says it may not be skipped is not offered.
    Probe::sSkippable = false;
    Minigame* other = Embedded("m");
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_EQ(mHud.mShows, 2);
    // Removed while hidden, it has given its show back already.
    other->SetVisible(false);
    other->Remove();
    minigame->Remove();
    Update();
    EXPECT_EQ(mHud.mShows, 0);
    // Hidden before it joins the tree, it counts once it is shown.
    auto* hidden = new Probe(*FindMinigameScene("idle"));
    hidden->SetVisible(false);
    Host()->AddWidget(hidden);
    EXPECT_EQ(mHud.mShows, 0);
    hidden->SetVisible(true);
    EXPECT_EQ(mHud.mShows, 1);
    hidden->Remove();
    Update();
    EXPECT_EQ(mHud.mShows, 0);
}

TEST_F(MinigameFixture, TheIntroDialogStandsBesideTheMinigameUntilItGoes) {
    Content("<scene name='m' minigame='probe' text='m_intro'/><scene name='quiet' minigame='probe'/>",
            "<minigame name='m'/>");
    Minigame* minigame = Popup("m");
    AnimationWidget* dialog = minigame->GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mParent, mScreens.Container());
    EXPECT_EQ(dialog->mScript->mName, "dialog");
    EXPECT_EQ(dialog->mVariables.at("text"), "m_intro");
    EXPECT_EQ(dialog->mZOrder, Minigame::kDialogZOrder);
    minigame->Remove();
    Update();
    EXPECT_TRUE(Running(mScreens.Container(), "dialog").empty());
    // No text, no dialog.
    EXPECT_EQ(Popup("quiet")->GetDialog(), nullptr);
    EXPECT_TRUE(Running(mScreens.Container(), "dialog").empty());
}

TEST_F(MinigameFixture, ANextMinigameComesMaskedBehindTheCrossfadeAndTakesInputAfterLoaded) {
    // The first's effects take it off "start" and start the second; the second leads back to
    // the first, which is idle then, so the cycle ends there.
    Content("<scene name='first' minigame='inv-puzzle' background='bg' next-minigame='second'>"
            "<effect name='first' state='done'/><effect name='second' state='start'/></scene>"
            "<scene name='second' minigame='probe' background='bg' next-minigame='first'>" +
                Lever("lever", "touched", "yes") + "</scene>",
            "<minigame name='first' pause='2'/><minigame name='second'/>");
    World().mEntityStates["first"] = {"start", 0};
    Minigame* first = Popup("first");
    const WeakWidget<Minigame> firstAlive = Watch(first);
    EXPECT_EQ(UpdatesUntilComplete(first), 2);
    // The effects applied at once; the screen stays.
    EXPECT_EQ(Entry("first").mState, "done");
    EXPECT_TRUE(mScreens.mCloses.empty());
    Minigame* second = GetCurrentMinigame();
    ASSERT_NE(second, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "second");
    EXPECT_EQ(second->mParent, mScreens.Container());
    EXPECT_EQ(second->GetState(), kMinigamePlaying);
    EXPECT_EQ(second->mFlagsRemoveMask, -1);
    EXPECT_EQ(first->mFlagsRemoveMask, kWidgetFlagDraw);
    AnimationWidget* crossfade = first->GetCrossfade();
    ASSERT_NE(crossfade, nullptr);
    EXPECT_EQ(crossfade->mParent, first);
    for (const char* picture : {"old", "new"}) {
        auto* widget = dynamic_cast<DynamicWidget*>(crossfade->mObjects.at(picture));
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->mImage, nullptr);
        EXPECT_EQ(widget->mImage->mWidth, 1280);
    }
    // Until "loaded" nothing takes the mouse.
    Update(2);
    Click(kPopupX + 50, kPopupY + 50);
    EXPECT_EQ(Entry("touched").mState, "-");
    EXPECT_EQ(first->mParent, mScreens.Container());
    Update(3);
    EXPECT_EQ(firstAlive.Get(), nullptr);
    EXPECT_EQ(second->mFlagsRemoveMask, 0);
    EXPECT_FALSE(MouseBlocked());
    Click(kPopupX + 50, kPopupY + 50);
    EXPECT_EQ(Entry("touched").mState, "yes");

    // The second leads back to the first, now idle.
    const WeakWidget<Minigame> secondAlive = Watch(second);
    second->OnScriptFinished();
    EXPECT_EQ(UpdatesUntilComplete(second), 1);
    Minigame* again = GetCurrentMinigame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "first");
    Update(10);
    EXPECT_EQ(secondAlive.Get(), nullptr);
    EXPECT_EQ(again->GetState(), kMinigameIdle);
    EXPECT_EQ(again->mFlagsRemoveMask, 0);
    EXPECT_TRUE(mScreens.mCloses.empty());
}

TEST_F(MinigameFixture, ACrossfadeThatEndsWithoutLoadedStillShowsTheNextMinigame) {
    Content("<scene name='first' minigame='probe' next-minigame='second' auto-start='true'/>"
            "<scene name='second' minigame='probe'/>",
            "<minigame name='first'/>", "<animation name='minigame_crossfade'><pause time='3'/></animation>");
    Minigame* first = Popup("first");
    const WeakWidget<Minigame> firstAlive = Watch(first);
    first->FinishMinigame();
    Minigame* second = GetCurrentMinigame();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->mFlagsRemoveMask, -1);
    Update(3);
    EXPECT_EQ(firstAlive.Get(), nullptr);
    EXPECT_EQ(second->mFlagsRemoveMask, 0);
}

TEST_F(MinigameFixture, ANextMinigameThatCannotComeLeavesNoScreenStuck) {
    Content("<scene name='embedded' minigame='probe' next-minigame='second' auto-start='true'>"
            "<effect name='door' state='open'/></scene>"
            "<scene name='missing' minigame='probe' next-minigame='nowhere' auto-start='true'/>"
            "<scene name='unbuilt' minigame='probe' next-minigame='dial' auto-start='true'/>"
            "<scene name='dial' minigame='dial-puzzle'/><scene name='second' minigame='probe'/>",
            "<minigame name='embedded' pause='1'/>");
    // Outside a minigame screen: the effects apply, the chain is skipped, the mouse comes back.
    Minigame* embedded = Embedded("embedded");
    embedded->OnScriptFinished();
    EXPECT_EQ(UpdatesUntilComplete(embedded), 1);
    EXPECT_EQ(Entry("door").mState, "open");
    EXPECT_EQ(GetCurrentMinigame(), embedded);
    EXPECT_FALSE(MouseBlocked());
    // A next minigame without a record, or whose type has no class, closes the screen.
    MinigameTypes::Instance().Register("dial-puzzle", nullptr);
    for (const char* name : {"missing", "unbuilt"}) {
        SCOPED_TRACE(name);
        mScreens.mCloses.clear();
        Minigame* minigame = Popup(name);
        minigame->FinishMinigame();
        EXPECT_EQ(GetCurrentMinigame(), minigame);
        EXPECT_EQ(minigame->mFlagsRemoveMask, 0);
        EXPECT_EQ(mScreens.mCloses, std::vector<const std::vector<EntityEffect>*>{nullptr});
        mScreens.EndClose();
        Update();
    }
}

TEST_F(MinigameFixture, SignalsOtherThanTheCrossfadesLoadedAreIgnored) {
    Content("<scene name='m' minigame='probe' animation='glow' auto-start='true'/>", "<minigame name='m'/>");
    Minigame* minigame = Popup("m");
    Update(3);
    // Its own animation's "loaded" is no cross-fade, and nothing reaches the HUD.
    EXPECT_EQ(minigame->mParent, mScreens.Container());
    EXPECT_TRUE(mHud.mEvents.empty());
    ASSERT_EQ(Running(minigame, "glow").size(), 1u);
    EXPECT_EQ(Running(minigame, "glow")[0]->mLayer, minigame);
}

TEST_F(MinigameFixture, FindObjectTakesTheFirstSceneObjectOfTheNameAndNoTrigger) {
    Content("<scene name='m' minigame='probe'><object name='a'><object-state name='s' image='red'/></object>"
            "<object name='a'><object-state name='s' image='dot'/></object>" +
                Lever("t", "x", "y") + "</scene>",
            "<minigame name='m'/>");
    Minigame* minigame = Embedded("m");
    SceneObject* found = minigame->FindObject("a");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, minigame->GetObjects().front());
    EXPECT_EQ(found->GetObjectState()->mImage, "dot"); // made from the file's last entity first
    EXPECT_EQ(minigame->FindObject("t"), nullptr);
    EXPECT_EQ(minigame->FindObject("A"), nullptr);
    EXPECT_EQ(FindObjectInList({}, "a"), nullptr);
}

TEST_F(MinigameFixture, TheFactoryBuildsTheClassOfTheTypeWordExactlyAndNothingForOtherWords) {
    std::string minigames;
    for (const char* type : {"inv-puzzle", "interpreter", "scene-portal", "tornado", "Inv-Puzzle",
                             "block-puzzle", "puzzle", kProbeType, ""})
        minigames += std::string("<scene name='") + type + "' minigame='" + type + "'/>";
    Content(minigames, "");
    // A type key whose class is taken out builds nothing.
    MinigameTypes::Instance().Register("block-puzzle", nullptr);
    const struct {
        const char* type;
        bool built;
    } cases[] = {{"inv-puzzle", true}, {"interpreter", true}, {"scene-portal", true},
                 {"tornado", true},    {"Inv-Puzzle", false}, {"block-puzzle", false},
                 {"puzzle", false},    {kProbeType, false},   {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The game's own table, not the tests' factory that makes the probe.
        std::unique_ptr<Minigame> made(MinigameTypes::Instance().CreateMinigame(*FindMinigameScene(c.type)));
        EXPECT_EQ(made != nullptr, c.built);
        if (made) {
            EXPECT_TRUE(MinigameTypes::Instance().Has(made->GetDefinition().mMinigame));
        }
    }
    EXPECT_EQ(MinigameTypeKeys().size(), 22u);
    // With the block puzzle back, every type key builds its class.
    RegisterMinigames();
    for (const std::string& key : MinigameTypeKeys())
        EXPECT_TRUE(MinigameTypes::Instance().Has(key)) << key;
    // Only type keys take classes.
    MinigameTypes::Instance().Register("puzzle", &MinigameTypes::Build<Probe>);
    EXPECT_FALSE(MinigameTypes::Instance().Has("puzzle"));
}
