// The party panel: portraits by party state, the effects that add, remove, hide and show,
// Wren's advice with the scene's badge taken down and back, and a member picked up and used on
// an entity or on nothing, never used up.
#include "game/scenes/GameEffectTargets.h"
#include "tests/game/scenes/PartyTestSupport.h"

namespace {

using partytest::PartyFixture;

class PartyPanelFixture : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        // "helper" takes Thistle and keeps her in hand; "stool" takes her and lets her go.
        mExtraScenes =
            "<scene name='yard'><scene-state name='day' background='bg'/>"
            "<object name='helper'><object-state name='here' image='red' x='100' y='100'>"
            "<interaction inventory='thistle' action='hello' action-type='3' hold-inventory='true'/>"
            "</object-state></object>"
            "<object name='stool'><object-state name='here' image='blue' x='300' y='100'>"
            "<interaction inventory='thistle' action='hello' "
            "action-type='3'/></object-state></object></scene>";
    }
    void TearDown() override {
        SetEffectTargets(nullptr);
        PartyFixture::TearDown();
    }
    ButtonWidget* Portrait(const std::string& name) const {
        return dynamic_cast<ButtonWidget*>(Party()->GetPortrait(name));
    }
    // The middle of a portrait on the screen.
    static int X(const std::string& name) { return name == "wren" || name == "cogwell" ? 1030 : 1130; }
    static int Y(const std::string& name) { return name == "wren" || name == "thistle" ? 430 : 530; }
    void Press(const std::string& name) { Click(X(name), Y(name)); }
};

} // namespace

TEST_F(PartyPanelFixture, PortraitsShowThePartyStatesAndFollowTheEffects) {
    mUniverse.mParty = {{"thistle", 1}, {"cogwell", 2}, {"wren", 7}};
    StartParty();
    SetEffectTargets(&GameEffectTargets::Instance());
    Image* thistleUp = GetImageByName("thistleUp");
    Image* cogwellOffUp = GetImageByName("cogwell_offUp");
    const struct {
        const char* name;
        bool visible;
        Image* up;
    } cases[] = {
        {"bruin", false, nullptr}, // absent
        {"thistle", true, thistleUp},
        {"cogwell", true, cogwellOffUp},
        {"wren", true, GetImageByName("wrenUp")}, // a state the game never sets: as it was made
    };
    for (const auto& c : cases) {
        ASSERT_NE(Portrait(c.name), nullptr);
        EXPECT_EQ(Portrait(c.name)->mVisible, c.visible) << c.name;
        if (c.up != nullptr) {
            EXPECT_EQ(Portrait(c.name)->mUpImage, c.up) << c.name;
        }
    }
    EXPECT_EQ(Party()->GetPortrait("gull"), nullptr);

    // Away: a tooltip on hover, gone on leave; a press does nothing.
    Manager()->MouseMove(X("cogwell"), Y("cogwell"));
    ASSERT_NE(Party()->GetTooltip(), nullptr);
    EXPECT_EQ(Party()->GetTooltip()->mScript->mName, "cogwell_tooltip");
    Manager()->MouseMove(640, 100);
    EXPECT_EQ(Party()->GetTooltip(), nullptr);
    Press("cogwell");
    EXPECT_EQ(CharacterSurface::GetCurrent(), nullptr);

    // Joining glows and plays its overlay; leaving greys the portrait; a name without a
    // portrait changes the universe only.
    mUniverse.ApplyEffects({{"add_party", "bruin"}, {"remove_party", "thistle"}, {"add_party", "gull"}},
                           false);
    EXPECT_TRUE(Portrait("bruin")->mVisible);
    EXPECT_EQ(Portrait("bruin")->mUpImage, GetImageByName("bruinUp"));
    EXPECT_EQ(Portrait("thistle")->mUpImage, GetImageByName("thistle_offUp"));
    EXPECT_EQ(mUniverse.mParty.at("gull"), 1);
    int glows = 0;
    for (Widget* child : Party()->mChildren)
        if (auto* glow = dynamic_cast<AnimationWidget*>(child); glow != nullptr && glow->mScript != nullptr)
            glows += glow->mScript->mName == "character_glow" ? 1 : 0;
    EXPECT_EQ(glows, 1);

    // The effect "party": hidden, nothing of the panel updates, draws or takes a press.
    mUniverse.mParty["thistle"] = 1;
    Party()->RefreshPortrait("thistle");
    mUniverse.ApplyEffects({{"party", "hide"}}, false);
    EXPECT_EQ(Party()->mFlagsRemoveMask, ~0);
    Press("thistle");
    EXPECT_EQ(CharacterSurface::GetCurrent(), nullptr);
    mUniverse.ApplyEffects({{"party", "show"}}, false);
    EXPECT_EQ(Party()->mFlagsRemoveMask, 0);
    Press("thistle");
    EXPECT_NE(CharacterSurface::GetCurrent(), nullptr);
    Update(5);
}

TEST_F(PartyPanelFixture, APanelMadeWhileThePartyIsHiddenStaysHidden) {
    mUniverse.mEntityStates["party"].mState = "hide";
    StartParty();
    EXPECT_EQ(Party()->mFlagsRemoveMask, ~0);
}

TEST_F(PartyPanelFixture, WrensAdviceShowsHerTipWithTheBadgeDownUntilItEnds) {
    mUniverse.mParty = {{"wren", 1}};
    // Texts are data: a '%' is drawn as it is, never read as a format.
    mUniverse.mEntityStates["wren_tip"].mState = "tip %s%n";
    mUniverse.mCleared.insert("yard");
    StartParty();
    Scene* scene = Enter("yard");
    scene->ShowSceneClear(true);
    ASSERT_NE(scene->GetClearBadge(), nullptr);
    Press("wren");
    EXPECT_EQ(CharacterSurface::GetCurrent(), nullptr);
    AnimationWidget* dialog = Party()->GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mVariables.at("character"), "wren");
    EXPECT_EQ(dialog->mVariables.at("text"), "tip %s%n");
    EXPECT_EQ(scene->GetClearBadge(), nullptr);
    // A second press while she speaks opens nothing more.
    Press("wren");
    EXPECT_EQ(Party()->GetDialog(), dialog);
    Update(10);
    EXPECT_EQ(Party()->GetDialog(), nullptr);
    EXPECT_NE(scene->GetClearBadge(), nullptr);
}

TEST_F(PartyPanelFixture, AMemberInHandIsUsedOnAnEntityOrGivesAnErrorAndIsNeverUsedUp) {
    mUniverse.mParty = {{"thistle", 1}};
    StartParty();
    Enter("yard");
    Update(2);
    const struct {
        const char* label;
        int x, y;
        bool errors;
        bool stillHeld;
    } cases[] = {
        {"on nothing", 640, 500, true, false},
        {"on an entity that keeps her in hand", 150, 150, false, true},
        {"on an entity that lets her go", 350, 150, false, false},
    };
    for (const auto& c : cases) {
        if (CharacterSurface::GetCurrent() == nullptr) Press("thistle");
        CharacterSurface* surface = CharacterSurface::GetCurrent();
        ASSERT_NE(surface, nullptr) << c.label;
        EXPECT_EQ(surface->GetName(), "thistle");
        // No HUD control takes the mouse while she is in hand.
        EXPECT_NE(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0) << c.label;
        const size_t errors = TheHud()->mChildren.size();
        Click(c.x, c.y);
        int errorCount = 0;
        for (Widget* child : TheHud()->mChildren)
            if (auto* error = dynamic_cast<AnimationWidget*>(child);
                error != nullptr && error->mScript != nullptr)
                errorCount += error->mScript->mName == "random_error" ? 1 : 0;
        EXPECT_EQ(errorCount > 0, c.errors) << c.label << " " << errors;
        EXPECT_EQ(CharacterSurface::GetCurrent() != nullptr, c.stillHeld) << c.label;
        EXPECT_EQ(mUniverse.mParty.at("thistle"), 1) << c.label;
        Update(12);
    }
    EXPECT_EQ(CharacterSurface::GetCurrent(), nullptr);
    EXPECT_EQ(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    // The effect "drop" puts a held member back.
    Press("thistle");
    ASSERT_NE(CharacterSurface::GetCurrent(), nullptr);
    SetEffectTargets(&GameEffectTargets::Instance());
    mUniverse.ApplyEffects({{"drop", "thistle"}}, false);
    EXPECT_EQ(CharacterSurface::GetCurrent(), nullptr);
    Update(3);
}
