// The construction panel and the overlays that fly items in: buttons centred on the place of
// four, their drawing by what is still missing and by the player's mode, gifts handed over once
// whatever moment their overlay leaves at, the chain of a completed construction through its two
// waits, and a construction saved half done.
#include "engine/DynamicWidget.h"
#include "tests/game/scenes/PartyTestSupport.h"

#include <memory>

namespace {

using partytest::PartyFixture;

// The HUD fixture's icons: 40 x 40, item i of its list in 0xFF100000 + (i + 1) * 0x00201008.
constexpr std::uint32_t kOilCanColour = 0xFF100000u + 2 * 0x00201008u;

std::uint32_t Scaled(std::uint32_t argb, int alpha) {
    const auto channel = [&](int shift) {
        return (((argb >> shift) & 0xFFu) * static_cast<unsigned>(alpha) + 127u) / 255u;
    };
    return (static_cast<std::uint32_t>(alpha) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

std::uint32_t Greyed(std::uint32_t argb) {
    const std::uint32_t v =
        (77 * ((argb >> 16) & 0xFF) + 151 * ((argb >> 8) & 0xFF) + 28 * (argb & 0xFF)) >> 8;
    return (argb & 0xFF000000u) | (v << 16) | (v << 8) | v;
}

// Where everything is once a flight, a chain and its panel have settled.
struct Tally {
    int lamps, oilCans, wicks;
    bool open;
};

} // namespace

TEST_F(PartyFixture, ButtonsStandCentredOnThePlaceOfFourAndMoreStartFurtherLeft) {
    StartParty();
    const struct {
        const char* item;
        std::vector<float> xs;
    } cases[] = {
        {"kit1", {170}},
        {"kit2", {120, 220}},
        {"kit3", {70, 170, 270}},
        {"kit4", {20, 120, 220, 320}},
        {"kit5", {-30, 70, 170, 270, 370}},
    };
    for (const auto& c : cases) {
        mUniverse.mConstructing.clear();
        ASSERT_TRUE(Panel()->SetRecipe(c.item, true)) << c.item;
        std::vector<float> xs;
        for (const ConstructButton* button : Panel()->GetButtons()) {
            xs.push_back(button->mX);
            EXPECT_FLOAT_EQ(button->mY, 5.0f);
        }
        EXPECT_EQ(xs, c.xs) << c.item;
        EXPECT_FLOAT_EQ(Panel()->mY, -90.0f);
        EXPECT_EQ(mUniverse.mConstructing, c.item);
    }
    // A second construction while one is shown is refused and changes nothing.
    EXPECT_FALSE(Panel()->SetRecipe("lamp", false));
    EXPECT_EQ(Panel()->GetButtons().size(), 5u);
    EXPECT_EQ(mUniverse.mConstructing, "kit5");
}

TEST_F(PartyFixture, AnItemWithoutRecipeOrIconsShowsWhatItCanAndCompletesAsTheDataSay) {
    StartParty();
    // No definition: no buttons, complete at once.
    ASSERT_TRUE(Panel()->SetRecipe("nothing", true));
    EXPECT_TRUE(Panel()->GetButtons().empty());
    std::unique_ptr<OverlayAnimation> done(Panel()->TryConstruct());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->mVariables.at("item"), "nothing");
    // Only once per construction.
    EXPECT_EQ(std::unique_ptr<OverlayAnimation>(Panel()->TryConstruct()), nullptr);

    // Components without icons: buttons that draw nothing, counted all the same.
    mUniverse.mConstructing.clear();
    ASSERT_TRUE(Panel()->SetRecipe("ghost", true));
    ASSERT_EQ(Panel()->GetButtons().size(), 1u);
    EXPECT_EQ(Panel()->GetButtons()[0]->GetGreyIcon(), nullptr);
    Update(2);
    std::unique_ptr<::Image> picture(Manager()->RenderToImage(Panel()->GetButtons()[0]));
    EXPECT_EQ(picture->GetBits()[40 * picture->GetWidth() + 50], 0u);
    Panel()->AddPart("phantom");
    EXPECT_EQ(std::unique_ptr<OverlayAnimation>(Panel()->TryConstruct()), nullptr);
    Panel()->AddPart("phantom");
    EXPECT_NE(std::unique_ptr<OverlayAnimation>(Panel()->TryConstruct()), nullptr);
    // Without a construction there is nothing to complete or fly.
    mUniverse.mConstructing.clear();
    EXPECT_EQ(std::unique_ptr<OverlayAnimation>(Panel()->TryConstruct()), nullptr);
    EXPECT_EQ(std::unique_ptr<NewInventoryItems>(Panel()->MakeItemFlight()), nullptr);
}

TEST_F(PartyFixture, AButtonDrawsWhatIsMissingGreyOrHighlightedByModeAndTicksWhenComplete) {
    mExtraScenes = "<scene name='shed'><scene-state name='day' background='bg'/>"
                   "<object name='oil_crate'><object-state name='full' image='red' x='100' y='100'>"
                   "<interaction action='oil_can' action-type='8'/></object-state></object></scene>";
    StartParty("", "<inventory name='stove'><construct name='oil_can' count='3'/></inventory>");
    const struct {
        const char* label;
        int collected;
        int expert;
        bool inScene;
        int remaining;
        std::uint32_t centre;
        bool tick;
        bool highlight;
    } cases[] = {
        {"missing, casual", 1, 0, false, 2, Greyed(kOilCanColour), false, false},
        {"missing, casual, the scene gives it", 2, 0, true, 1, kOilCanColour, false, true},
        {"missing, expert, the scene gives it", 1, 1, true, 2, kOilCanColour, false, false},
        {"missing, expert", 2, 1, false, 1, kOilCanColour, false, false},
        // The scene still gives it, but a complete component draws no highlight.
        {"complete", 3, 0, true, 0, Scaled(kOilCanColour, 150), true, true},
    };
    ASSERT_TRUE(Panel()->SetRecipe("stove", true));
    ConstructButton* button = Panel()->GetButtons().at(0);
    for (const auto& c : cases) {
        mPlayer.mExpert = c.expert;
        mUniverse.mConstructs["oil_can"] = c.collected;
        if (c.inScene && mScene == nullptr) Enter("shed");
        if (!c.inScene && mScene != nullptr) {
            mScene->Remove();
            mScene = nullptr;
        }
        Update(2);
        EXPECT_EQ(button->Remaining(), c.remaining) << c.label;
        EXPECT_EQ(button->GetHighlight() != nullptr, c.highlight) << c.label;
        std::unique_ptr<::Image> picture(Manager()->RenderToImage(button));
        const std::uint32_t* bits = picture->GetBits();
        const int width = picture->GetWidth();
        EXPECT_EQ(bits[40 * width + 50], c.centre) << c.label;
        EXPECT_EQ(bits[65 * width + 85], c.tick ? Scaled(0xFF00FF00u, 150) : 0u) << c.label;
    }
    // A full screen over the scene takes the highlight away.
    mUniverse.mConstructs["oil_can"] = 1;
    mPlayer.mExpert = 0;
    Update(2);
    ASSERT_NE(button->GetHighlight(), nullptr);
    DynamicWidget cover(0, 0, nullptr, 1.0f);
    mScreens.mMapScreen = &cover;
    Update(2);
    EXPECT_EQ(button->GetHighlight(), nullptr);
    mScreens.mMapScreen = nullptr;
}

TEST_F(PartyFixture, AGiftNamesEachIconOnceCountsEveryItemAndHandsThemAllOver) {
    StartParty();
    const int started = gNewInventoryItemsStarted;
    const int finished = gNewInventoryItemsFinished;
    NewInventoryItems* flight = Fly({"rope", "rope", "", "wick"});
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->GetItems(), (std::vector<std::string>{"rope", "rope", "wick"}));
    EXPECT_EQ(flight->mVariables.at("icon-0"), "icon_very_large_rope");
    EXPECT_EQ(flight->mVariables.at("icon-1"), "icon_very_large_wick");
    EXPECT_EQ(flight->mVariables.count("icon-2"), 0u);
    EXPECT_EQ(flight->mVariables.at("unique-items"), "2");
    EXPECT_EQ(flight->mVariables.at("from-hog"), "0");
    EXPECT_EQ(gNewInventoryItemsStarted, started + 3);
    EXPECT_EQ(gNewInventoryItemsFinished, finished);
    Update(20);
    EXPECT_EQ(gNewInventoryItemsFinished, finished + 3);
    EXPECT_EQ(Held("rope"), 2);
    EXPECT_EQ(Held("wick"), 1);
    EXPECT_NE(ButtonOf("rope"), nullptr);
    EXPECT_NE(ButtonOf("wick"), nullptr);
}

TEST_F(PartyFixture, AGiftThatCompletesAConstructionWaitsForItAndTheBuiltItemBeforeGoingOn) {
    StartParty();
    ASSERT_TRUE(Panel()->SetRecipe("lamp", true));
    WeakWidget<NewInventoryItems> watched;
    watched.Set(Fly({"oil_can", "wick", "oil_can"}));
    std::vector<int> waits;
    bool closedBeforeResuming = false;
    // Until the flight has gone (and been deleted).
    for (int i = 0; i < 40; ++i) {
        NewInventoryItems* flight = watched.Get();
        if (flight == nullptr) {
            Update(1);
            continue;
        }
        const int before = flight->mWaitState;
        if (waits.empty() || waits.back() != before) waits.push_back(before);
        Update(1);
        flight = watched.Get();
        if (before == NewInventoryItems::kWaitBuiltItem &&
            (flight == nullptr || flight->mWaitState != before))
            closedBeforeResuming = mUniverse.mConstructing.empty() && Panel()->IsMoving();
    }
    // Every component landed on the panel, none in the bar.
    EXPECT_EQ(Held("oil_can"), 0);
    EXPECT_EQ(ButtonOf("oil_can"), nullptr);
    EXPECT_NE(std::find(waits.begin(), waits.end(), NewInventoryItems::kWaitConstructed), waits.end());
    EXPECT_NE(std::find(waits.begin(), waits.end(), NewInventoryItems::kWaitBuiltItem), waits.end());
    EXPECT_TRUE(closedBeforeResuming);
    EXPECT_EQ(Held("lamp"), 1);
    EXPECT_NE(ButtonOf("lamp"), nullptr);
    EXPECT_TRUE(mUniverse.mConstructs.empty());
    // Hidden, the panel lets its silhouette and buttons go.
    EXPECT_FLOAT_EQ(Panel()->mY, 10.0f);
    EXPECT_TRUE(Panel()->GetButtons().empty());
    EXPECT_EQ(Panel()->GetIcon(), nullptr);
}

TEST_F(PartyFixture, AFlightRemovedAtAnyStepHandsEveryItemOverOnceAndLeavesNoConstructionOpen) {
    StartParty();
    const auto reset = [this] {
        mUniverse.mInventory.clear();
        mUniverse.mInventoryOrder.clear();
        mUniverse.mConstructs.clear();
        mUniverse.mConstructing.clear();
    };
    // A plain gift of three: 11 updates to go through.
    for (int step = 0; step <= 12; ++step) {
        reset();
        WeakWidget<NewInventoryItems> flight;
        flight.Set(Fly({"rope", "wick", "rope"}));
        Update(step);
        // One that has ended is deleted by now.
        if (NewInventoryItems* live = flight.Get(); live != nullptr && live->mParent != nullptr)
            live->Remove();
        Update(1);
        EXPECT_EQ(Held("rope"), 2) << "step " << step;
        EXPECT_EQ(Held("wick"), 1) << "step " << step;
    }
    // The chain: the components, the completed construction, the built item's flight; the
    // moments between the last component's hand-over and the check of the construction too.
    for (int step = 0; step <= 28; ++step) {
        reset();
        ASSERT_TRUE(Panel()->SetRecipe("lamp", true)) << "step " << step;
        WeakWidget<NewInventoryItems> flight;
        flight.Set(Fly({"oil_can", "wick", "oil_can"}));
        Update(step);
        NewInventoryItems* live = flight.Get();
        const int wait = live != nullptr && live->mParent != nullptr ? live->mWaitState : -1;
        if (live != nullptr && live->mParent != nullptr) live->Remove();
        // Whatever it started ends by itself.
        Update(30);
        const Tally tally{Held("lamp"), Held("oil_can") + Collected("oil_can"),
                          Held("wick") + Collected("wick"), !mUniverse.mConstructing.empty()};
        if (tally.lamps == 1) {
            EXPECT_EQ(tally.oilCans, 0) << "step " << step << " wait " << wait;
            EXPECT_EQ(tally.wicks, 0) << "step " << step << " wait " << wait;
            EXPECT_FALSE(tally.open) << "step " << step << " wait " << wait;
        } else {
            EXPECT_EQ(tally.lamps, 0) << "step " << step << " wait " << wait;
            EXPECT_EQ(tally.oilCans, 2) << "step " << step << " wait " << wait;
            EXPECT_EQ(tally.wicks, 1) << "step " << step << " wait " << wait;
            // Only a construction whose components are not all there stays open.
            EXPECT_TRUE(tally.open) << "step " << step;
            EXPECT_LT(Collected("oil_can") + Collected("wick"), 3) << "step " << step;
        }
        if (wait == NewInventoryItems::kWaitConstructed || wait == NewInventoryItems::kWaitBuiltItem) {
            EXPECT_EQ(tally.lamps, 1) << "step " << step;
        }
    }
}

TEST_F(PartyFixture, AConstructionStartsByItsOverlayAndTheScriptWaitsUntilThePanelRests) {
    StartParty();
    const int slides = PlayedCount("construct_slide_in");
    auto* start = dynamic_cast<StartConstructItem*>(Bar()->StartConstruct("lamp", 10, 20));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->mVariables.at("item"), "lamp");
    EXPECT_EQ(mUniverse.mConstructing, "lamp");
    EXPECT_EQ(PlayedCount("construct_slide_in"), slides + 1);
    int waited = 0;
    WeakWidget<StartConstructItem> watched;
    watched.Set(start);
    // Until it has ended (and been deleted).
    while (watched.Get() != nullptr && waited < 200) {
        Update(1);
        ++waited;
    }
    // The slide takes 20 updates at speed 5; the script's own pause only one.
    EXPECT_GE(waited, 20);
    EXPECT_FLOAT_EQ(Panel()->mY, -90.0f);
    // The component now lands on the panel (page -1), at its button's icon place.
    ASSERT_EQ(Panel()->GetButtons().size(), 2u);
    int page = 0;
    const WidgetPoint at = Bar()->GetItemPosition("wick", &page);
    const WidgetPoint button = Panel()->GetButtons()[1]->GetAbsolutePosition();
    EXPECT_EQ(page, -1);
    EXPECT_FLOAT_EQ(at.x, button.x + 30.0f);
    EXPECT_FLOAT_EQ(at.y, button.y + 20.0f);
}

TEST_F(PartyFixture, ASecondConstructionIsRefusedAndItsEntityKeepsItsStateToStartItLater) {
    mExtraScenes = "<scene name='desk'><scene-state name='day' background='bg'/>"
                   "<object name='toolbox'><object-state name='shut' image='red' x='100' y='100'>"
                   "<interaction action='kit1' action-type='9'><effect name='toolbox' state='open'/>"
                   "</interaction></object-state><object-state name='open' image='blue' x='100' y='100'/>"
                   "</object></scene>";
    StartParty();
    Scene* scene = Enter("desk");
    ASSERT_TRUE(Panel()->SetRecipe("lamp", true));
    Click(150, 150);
    EXPECT_EQ(Object("toolbox")->GetActionOverlay(), nullptr);
    EXPECT_EQ(Running("start_construct_item"), 0);
    EXPECT_EQ(Running("random_error"), 1);
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
    Update(10);
    EXPECT_EQ(mUniverse.mConstructing, "lamp");
    EXPECT_EQ(Entry("toolbox").mState, "");
    EXPECT_EQ(Running("random_error"), 0);

    // Once the lamp is built, the same entity starts its own.
    Panel()->HidePanel();
    Update(40);
    Click(150, 150);
    EXPECT_NE(Object("toolbox")->GetActionOverlay(), nullptr);
    Update(30);
    EXPECT_EQ(mUniverse.mConstructing, "kit1");
    EXPECT_EQ(Entry("toolbox").mState, "open");
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
}

TEST_F(PartyFixture, AFlightCutShortShowsItsNewKindsOnlyOnTheirOwnPage) {
    StartParty();
    for (const char* item : {"rope", "oil_can", "wick", "lens", "keeper_key"})
        Give(item);
    WeakWidget<NewInventoryItems> flight;
    // The first lands in slot 5 of page 0, the second would open page 1.
    flight.Set(Fly({"magnifier", "lamp"}));
    Update(1);
    ASSERT_NE(flight.Get(), nullptr);
    flight.Get()->Remove();
    Update(1);
    ASSERT_NE(ButtonOf("lamp"), nullptr);
    EXPECT_EQ(Bar()->GetPage(), 0);
    EXPECT_EQ(Bar()->GetPageCount(), 2);
    EXPECT_TRUE(ButtonOf("magnifier")->mVisible);
    EXPECT_FALSE(ButtonOf("lamp")->mVisible);
    EXPECT_TRUE(ButtonOf("rope")->mVisible);
}

TEST_F(PartyFixture, AGameSavedWithEveryComponentCollectedBuildsTheItemAsInPlay) {
    const auto save = [this] {
        mUniverse = Universe();
        mUniverse.mConstructing = "lamp";
        mUniverse.mConstructs = {{"oil_can", 2}, {"wick", 1}};
    };
    save();
    StartParty();
    bool constructedShown = false;
    bool builtItemFlew = false;
    for (int i = 0; i < 40; ++i) {
        Update(1);
        constructedShown = constructedShown || Running("constructed_item") > 0;
        for (Widget* child : mHostWidget->mChildren) {
            auto* flight = dynamic_cast<NewInventoryItems*>(child);
            if (flight != nullptr && flight->GetItems() == std::vector<std::string>{"lamp"})
                builtItemFlew = true;
        }
    }
    EXPECT_TRUE(constructedShown);
    EXPECT_TRUE(builtItemFlew);
    EXPECT_EQ(Held("lamp"), 1);
    EXPECT_NE(ButtonOf("lamp"), nullptr);
    EXPECT_TRUE(mUniverse.mConstructing.empty());
    EXPECT_TRUE(mUniverse.mConstructs.empty());
    EXPECT_FLOAT_EQ(Panel()->mY, 10.0f);

    // The HUD gone at any moment of it (a quit) and back: the lamp is built once, and nothing
    // stays open.
    const auto newHud = [this] {
        mHudWidget = new Hud();
        mHostWidget->AddWidget(mHudWidget);
    };
    for (int step = 0; step <= 24; ++step) {
        save();
        mHudWidget->Remove();
        Update(1);
        newHud();
        Update(step);
        mHudWidget->Remove();
        Update(30);
        newHud();
        Update(40);
        EXPECT_EQ(Held("lamp"), 1) << "step " << step;
        EXPECT_TRUE(mUniverse.mConstructing.empty()) << "step " << step;
        EXPECT_TRUE(mUniverse.mConstructs.empty()) << "step " << step;
        EXPECT_EQ(Running("constructed_item"), 0) << "step " << step;
    }
}

TEST_F(PartyFixture, AGameSavedDuringAConstructionShowsThePanelUpAtOnce) {
    mUniverse.mConstructing = "lamp";
    mUniverse.mConstructs["oil_can"] = 1;
    StartParty();
    EXPECT_FLOAT_EQ(Panel()->mY, -90.0f);
    EXPECT_FALSE(Panel()->IsMoving());
    EXPECT_EQ(PlayedCount("construct_slide_in"), 0);
    ASSERT_EQ(Panel()->GetButtons().size(), 2u);
    EXPECT_EQ(Panel()->GetButtons()[0]->Remaining(), 1);
    ASSERT_NE(Panel()->GetIcon(), nullptr);
}

TEST_F(PartyFixture, TheHudLeavesFreeTheRowsFromTheHintButtonToTheBarTheBuildBarOrThePortraitsAboveIt) {
    StartParty();
    Hud* hud = TheHud();
    // The hint's picture is 60 high at "hud-button-y" 20; the bar is 100 high at the foot.
    int top = 0, bottom = 0;
    ASSERT_TRUE(hud->GetFreeRows(&top, &bottom));
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(80, 620));
    // On its way up the build bar already counts at its place, 90 above the bar.
    ASSERT_TRUE(Panel()->SetRecipe("kit2", false));
    ASSERT_TRUE(hud->GetFreeRows(&top, &bottom));
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(80, 530));
    Panel()->HidePanel();
    Update(10);
    ASSERT_TRUE(hud->GetFreeRows(&top, &bottom));
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(80, 620));
    // A member's portrait stands above the bar: the free rows end at its top, while the party's
    // panel shows.
    Party()->AddPartyMember("thistle");
    ASSERT_TRUE(hud->GetFreeRows(&top, &bottom));
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(80, 400));
    Party()->SetPanelVisible(false);
    ASSERT_TRUE(hud->GetFreeRows(&top, &bottom));
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(80, 620));
}
