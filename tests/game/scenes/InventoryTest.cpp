// The inventory bar: pages of six with wrapping arrows, the count of a receipt, uses leaving
// buttons that flow left across pages, where an icon lands, and the held item: its pick-up,
// its drop on an entity, the current minigame, the hidden-object picture or nothing, its
// return by a second click or with its button; tooltips that end by themselves; and a bar of
// hundreds of kinds without pictures or layout.
#include "game/minigames/ThroneDoor.h"
#include "game/shell/MinigameScriptStats.h"
#include "graphics/Image.h"
#include "tests/game/scenes/HudTestSupport.h"

#include <memory>

namespace {

using hudtest::HudFixture;
using hudtest::kItems;

constexpr int kLeftArrowX = 240;
constexpr int kRightArrowX = 1040;
constexpr int kArrowY = 660;

std::vector<std::string> Names(const Inventory& bar) {
    std::vector<std::string> names;
    for (const InventoryButton* button : bar.GetButtons())
        names.push_back(button->GetItem());
    return names;
}

} // namespace

TEST_F(HudFixture, BarPagesSixKindsAndTheArrowsWrap) {
    Start();
    Inventory* bar = Bar();
    for (int i = 0; i < 6; ++i)
        Give(kItems[i]);
    EXPECT_EQ(bar->GetPageCount(), 1);
    EXPECT_TRUE(bar->GetLeftArrow()->mDisabled);
    EXPECT_TRUE(bar->GetRightArrow()->mDisabled);
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(bar->GetButtons()[static_cast<size_t>(k)]->mX, static_cast<float>(340 + 100 * k));
        EXPECT_FALSE(bar->GetSlotAnchors()[static_cast<size_t>(k)]->mVisible);
    }
    // The seventh kind: two pages, on page 1 at slot 0.
    Give(kItems[6]);
    EXPECT_EQ(bar->GetPageCount(), 2);
    EXPECT_FALSE(bar->GetLeftArrow()->mDisabled);
    InventoryButton* seventh = ButtonOf(kItems[6]);
    EXPECT_FLOAT_EQ(seventh->mX, 340.0f);
    EXPECT_FALSE(seventh->mVisible);
    EXPECT_EQ(bar->GetPage(), 0);

    const struct {
        int x;
        int page;
        const char* sound;
    } presses[] = {{kRightArrowX, 1, "inventory_scroll_right"},
                   {kRightArrowX, 0, "inventory_scroll_right"},
                   {kLeftArrowX, 1, "inventory_scroll_left"},
                   {kLeftArrowX, 0, "inventory_scroll_left"}};
    for (const auto& press : presses) {
        const int before = PlayedCount(press.sound);
        Click(press.x, kArrowY);
        EXPECT_EQ(bar->GetPage(), press.page);
        EXPECT_EQ(PlayedCount(press.sound), before + 1);
        EXPECT_EQ(seventh->mVisible, press.page == 1);
        EXPECT_EQ(ButtonOf(kItems[0])->mVisible, press.page == 0);
        // Page 1 has five empty slots, where new kinds would land.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(bar->GetSlotAnchors()[static_cast<size_t>(k)]->mVisible, press.page == 1 && k >= 1);
    }
}

TEST_F(HudFixture, UsedUpKindsLeaveAndTheButtonsAfterThemFlowLeftAcrossPages) {
    Start();
    Inventory* bar = Bar();
    for (int i = 0; i < 8; ++i)
        Give(kItems[i]);
    // One of three uses left: the button stays.
    Give("wick", 2);
    bar->RemoveItem("wick");
    EXPECT_EQ(mUniverse.mInventory.at("wick"), 2);
    EXPECT_EQ(Names(*bar).size(), 8u);
    // The first kind goes: the seventh takes slot 5 of page 0, the eighth slot 0 of page 1.
    bar->RemoveItem("rope");
    EXPECT_EQ(Names(*bar), (std::vector<std::string>(kItems + 1, kItems + 8)));
    EXPECT_EQ(mUniverse.mInventoryOrder, Names(*bar));
    EXPECT_EQ(mUniverse.mInventory.count("rope"), 0u);
    EXPECT_FLOAT_EQ(ButtonOf(kItems[6])->mX, 840.0f);
    EXPECT_TRUE(ButtonOf(kItems[6])->mVisible);
    EXPECT_FLOAT_EQ(ButtonOf(kItems[7])->mX, 340.0f);
    EXPECT_FALSE(ButtonOf(kItems[7])->mVisible);
    EXPECT_EQ(bar->GetPageCount(), 2);
    // The only kind of page 1 goes while it is shown: one page, and page 0 shows.
    Click(kRightArrowX, kArrowY);
    ASSERT_EQ(bar->GetPage(), 1);
    bar->RemoveItem(kItems[7]);
    EXPECT_EQ(bar->GetPageCount(), 1);
    EXPECT_EQ(bar->GetPage(), 0);
    EXPECT_TRUE(ButtonOf(kItems[6])->mVisible);
    EXPECT_TRUE(bar->GetRightArrow()->mDisabled);
    // A name the bar and the universe lack changes nothing.
    const std::vector<std::string> order = mUniverse.mInventoryOrder;
    bar->RemoveItem("anchor");
    EXPECT_EQ(mUniverse.mInventoryOrder, order);
    EXPECT_EQ(mUniverse.mInventory.count("anchor"), 0u);
    EXPECT_EQ(Names(*bar), order);
}

TEST_F(HudFixture, AReceiptCountsTheUsesOfItsDefinitionAndOnlyPlainItemsShowTheirCount) {
    Start("<inventory name='oil_can' uses='2'/><inventory name='rope' x='12' y='8' uses='3'/>"
          "<inventory name='lens' x='-1' y='-1'/>");
    Inventory* bar = Bar();
    EXPECT_TRUE(bar->AddToUniverse("oil_can"));
    EXPECT_FALSE(bar->AddToUniverse("oil_can"));
    EXPECT_EQ(mUniverse.mInventory.at("oil_can"), 4);
    // Counting alone makes no button.
    EXPECT_EQ(bar->FindButton("oil_can"), nullptr);
    Give("rope");
    Give("wick", 3);
    Give("lens");
    EXPECT_EQ(mUniverse.mInventory.at("rope"), 3);
    EXPECT_EQ(mUniverse.mInventory.at("wick"), 3);
    EXPECT_EQ(mUniverse.mInventoryOrder, (std::vector<std::string>{"oil_can", "rope", "wick", "lens"}));
    ASSERT_EQ(Names(*bar), (std::vector<std::string>{"rope", "wick", "lens"}));
    EXPECT_FALSE(ButtonOf("rope")->ShowsCount());
    EXPECT_TRUE(ButtonOf("wick")->ShowsCount());
    EXPECT_FALSE(ButtonOf("lens")->ShowsCount());
    // Hot spots: the definition's, else the large icon's middle.
    EXPECT_FLOAT_EQ(ButtonOf("rope")->GetHotSpot().x, 12.0f);
    EXPECT_FLOAT_EQ(ButtonOf("rope")->GetHotSpot().y, 8.0f);
    EXPECT_FLOAT_EQ(ButtonOf("lens")->GetHotSpot().x, 40.0f);
    // A gift glows under the icon until its script ends.
    EXPECT_NE(ButtonOf("wick")->GetGlow(), nullptr);
    bar->GiveItem("brass_medal", false);
    EXPECT_EQ(ButtonOf("brass_medal")->GetGlow(), nullptr);
    Update(40);
    EXPECT_EQ(ButtonOf("wick")->GetGlow(), nullptr);
}

TEST_F(HudFixture, AnIconLandsInItsButtonOrInTheSlotOfTheNextNewKind) {
    Start();
    Inventory* bar = Bar();
    for (int i = 0; i < 7; ++i)
        Give(kItems[i]);
    int page = -2;
    // The button on page 1 at slot 0; the icon of 40 in a button of 100 × 80.
    WidgetPoint point = bar->GetItemPosition(kItems[6], &page);
    EXPECT_EQ(page, 1);
    EXPECT_FLOAT_EQ(point.x, 340.0f + 30.0f);
    EXPECT_FLOAT_EQ(point.y, 630.0f + 20.0f);
    point = bar->GetItemPosition(kItems[2], &page);
    EXPECT_EQ(page, 0);
    EXPECT_FLOAT_EQ(point.x, 540.0f + 30.0f);
    // A new kind lands in slot 1 of page 1; without an icon, at the slot's corner.
    point = bar->GetItemPosition(kItems[7], &page);
    EXPECT_EQ(page, 1);
    EXPECT_FLOAT_EQ(point.x, 440.0f + 30.0f);
    point = bar->GetItemPosition("anchor", &page);
    EXPECT_FLOAT_EQ(point.x, 440.0f);
    EXPECT_FLOAT_EQ(point.y, 630.0f);
    // The script word reaches it through the inventory's seam.
    EXPECT_FLOAT_EQ(GetGameInventory()->GetItemPosition(kItems[2]).x, 570.0f);
}

TEST_F(HudFixture, APickedUpItemFollowsTheMouseAndDropsOnTheEntityUnderIt) {
    Start("<inventory name='rope' uses='3'/>");
    Scene* scene = new Scene(*FindSceneDefinition("quay"));
    mHostWidget->AddWidget(scene);
    Give("rope");
    Give("wick");
    Update(1);
    InventoryButton* rope = ButtonOf("rope");
    Click(SlotX(0), kSlotY);
    InventorySurface* surface = InventorySurface::GetCurrent();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetButton(), rope);
    EXPECT_TRUE(rope->IsHeld());
    EXPECT_TRUE(GetGameInventory()->IsHoldingItem("rope"));
    EXPECT_EQ(PlayedCount("inventory_grab"), 1);
    EXPECT_EQ(surface->mParent, TheHud());
    EXPECT_EQ(surface->mZOrder, -1);
    // The HUD's buttons take no clicks now; the panel's do.
    EXPECT_NE(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    EXPECT_NE(TheHud()->GetPanel()->mFlagsAddMask & kWidgetFlagMouse, 0);
    // The release came at once: the mouse button is not held.
    EXPECT_EQ(Manager()->mCaptureWidget, nullptr);

    const struct {
        const char* name;
        int x;
        int y;
        int uses;  // rope left afterwards
        bool held; // still in hand
        bool error;
    } drops[] = {
        {"an entity that keeps the rope unused", 150, 250, 3, false, false},
        {"nothing there", 1000, 450, 3, false, true},
        {"an entity that uses it up", 550, 250, 2, false, false},
        {"an entity that keeps it in hand", 750, 250, 1, true, false},
        // The last use: its button leaves, and the held rope with it.
        {"the same again", 750, 250, 0, false, false},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        if (InventorySurface::GetCurrent() == nullptr) Click(SlotX(0), kSlotY);
        ASSERT_NE(InventorySurface::GetCurrent(), nullptr);
        Click(drop.x, drop.y);
        const auto count = mUniverse.mInventory.find("rope");
        EXPECT_EQ(count != mUniverse.mInventory.end() ? count->second : 0, drop.uses);
        EXPECT_EQ(InventorySurface::GetCurrent() != nullptr, drop.held);
        int errors = 0;
        for (Widget* child : TheHud()->mChildren) {
            auto* animation = dynamic_cast<AnimationWidget*>(child);
            if (animation != nullptr && animation->mScript != nullptr &&
                animation->mScript->mName == "random_error")
                ++errors;
        }
        EXPECT_EQ(errors, drop.error ? 1 : 0);
        Update(6);
    }
    EXPECT_EQ(Names(*Bar()), (std::vector<std::string>{"wick"}));
    EXPECT_EQ(mUniverse.mInventoryOrder, (std::vector<std::string>{"wick"}));
    // Nothing held: the HUD takes clicks again.
    EXPECT_EQ(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    EXPECT_EQ(TheHud()->GetPanel()->mFlagsAddMask & kWidgetFlagMouse, 0);
    EXPECT_FALSE(ButtonOf("wick")->IsHeld());
}

TEST_F(HudFixture, ADropOffTheEntitiesGoesToTheMinigameThenToTheHiddenObjectPicture) {
    Start();
    Give("lens", 2);
    Give("wick");
    Give("magnifier");
    // The minigame over the right half, below the bar's height.
    const MinigameSceneRecord* record = FindMinigameScene("tide");
    ASSERT_NE(record, nullptr);
    auto* minigame = new hudtest::TakingMinigame(*record);
    minigame->Resize(640, 100, 600, 400);
    mHostWidget->AddWidget(minigame);
    // The lens is taken (and used up once) where it is dropped in the minigame's coordinates.
    Click(SlotX(0), kSlotY);
    Click(700, 150);
    EXPECT_EQ(minigame->mOffered, (std::vector<std::string>{"lens 60,50"}));
    EXPECT_EQ(mUniverse.mInventory.at("lens"), 1);
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    // The wick is refused: the error, and nothing used.
    Click(SlotX(1), kSlotY);
    Click(700, 150);
    EXPECT_EQ(mUniverse.mInventory.at("wick"), 1);
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    // Outside the minigame it is not asked.
    Click(SlotX(0), kSlotY);
    Click(100, 150);
    EXPECT_EQ(minigame->mOffered.size(), 2u);
    EXPECT_EQ(mUniverse.mInventory.at("lens"), 1);
    minigame->Remove();
    Update(5);

    // A picture that waits for the magnifier: the wrong item is an error, the right one starts it.
    const HiddenObjectInstance* instance = FindHiddenObjectScene("search");
    ASSERT_NE(instance, nullptr);
    PickHiddenObjects(*instance, mUniverse);
    auto* picture = new HiddenObjectScene(*instance, 300, 200);
    mHostWidget->AddWidget(picture);
    ASSERT_FALSE(picture->IsStarted());
    // It asked for the inventory in the panel.
    EXPECT_EQ(TheHud()->GetPanel()->GetContents().count(1), 1u);
    Click(SlotX(1), kSlotY);
    Click(640, 300);
    EXPECT_FALSE(picture->IsStarted());
    EXPECT_EQ(mUniverse.mInventory.at("wick"), 1);
    Click(SlotX(2), kSlotY);
    Click(640, 300);
    EXPECT_TRUE(picture->IsStarted());
    EXPECT_EQ(mUniverse.mInventory.count("magnifier"), 0u);
    EXPECT_EQ(Names(*Bar()), (std::vector<std::string>{"lens", "wick"}));
}

TEST_F(HudFixture, AGemDroppedOnAFilledSettingOfTheDoorComesBackAndFillsItsOwnSettingLater) {
    // A door of two settings without rings, over the screen above the bar; the amber one is set.
    for (const char* gem : {"gem_amber", "gem_sea"}) {
        AddImage(std::string("icon_") + gem, 40, 40, 0xFF40C0C0u);
        AddImage(std::string("icon_large_") + gem, 80, 80, 0xFF40C0C0u);
    }
    mExtraMinigames = "<scene name='vault' minigame='throne-door' background='bg' auto-start='true'>"
                      "<object name='amber'><object-state name='s' image='blue' x='300' y='200'/></object>"
                      "<object name='sea'><object-state name='s' image='blue' x='500' y='200'/></object>"
                      "</scene>";
    Start("", "", hudtest::kHudConstants,
          std::string(hudtest::kHudLibrary) +
              "<animation name='new_inventory_items'><pause time='3'/></animation>");
    ASSERT_TRUE(Write(
        "properties/minigame-scripts.xml",
        "<minigames><minigame name='vault'>"
        "<jewel name='amber' correct='true' color='amber'/><jewel name='sea' correct='true' color='sea'/>"
        "</minigame></minigames>"));
    MinigameScriptStats scripts;
    const auto count = [this](const std::string& item) {
        const auto found = mUniverse.mInventory.find(item);
        return found != mUniverse.mInventory.end() ? found->second : 0;
    };
    mUniverse.mMinigames["vault"] = {1, 0};
    Give("gem_sea");
    const MinigameSceneRecord* record = FindMinigameScene("vault");
    ASSERT_NE(record, nullptr);
    auto* door = new ThroneDoor(*record);
    door->Resize(0, 0, 1280, 600);
    mHostWidget->AddWidget(door);
    Update();
    ASSERT_EQ(door->GetMissing(), 1);

    // The sea gem on the amber setting: the amber gem flies back, and the sea gem is refused.
    Click(SlotX(0), kSlotY);
    Click(350, 250);
    EXPECT_FALSE(door->GetJewels()[0].mPlaced);
    EXPECT_EQ(door->GetMissing(), 2);
    int errors = 0;
    for (Widget* child : TheHud()->mChildren)
        if (auto* animation = dynamic_cast<AnimationWidget*>(child);
            animation != nullptr && animation->mScript != nullptr &&
            animation->mScript->mName == "random_error")
            ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    EXPECT_EQ(count("gem_sea"), 1);
    Update(6);
    EXPECT_EQ(count("gem_amber"), 1);
    EXPECT_EQ(Names(*Bar()), (std::vector<std::string>{"gem_sea", "gem_amber"}));

    // Both gems go into their own settings and are used up; the door can be finished.
    Click(SlotX(0), kSlotY);
    Click(550, 250);
    Click(SlotX(0), kSlotY);
    Click(350, 250);
    EXPECT_EQ(door->GetMissing(), 0);
    EXPECT_TRUE(door->IsSkippable());
    EXPECT_TRUE(Bar()->GetButtons().empty());
    door->Remove();
    Update(3);
}

TEST_F(HudFixture, ASecondClickOnThePanelPutsTheItemBackOrSwapsItForAnother) {
    Start();
    for (int i = 0; i < 7; ++i)
        Give(kItems[i]);
    // A page arrow: the item goes back and the page turns.
    Click(SlotX(0), kSlotY);
    ASSERT_TRUE(ButtonOf(kItems[0])->IsHeld());
    Click(kRightArrowX, kArrowY);
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    EXPECT_FALSE(ButtonOf(kItems[0])->IsHeld());
    EXPECT_EQ(PlayedCount("inventory_replace"), 1);
    EXPECT_EQ(Bar()->GetPage(), 1);
    Click(kLeftArrowX, kArrowY);
    // Another item: the two swap.
    Click(SlotX(0), kSlotY);
    Click(SlotX(1), kSlotY);
    EXPECT_FALSE(ButtonOf(kItems[0])->IsHeld());
    EXPECT_TRUE(ButtonOf(kItems[1])->IsHeld());
    ASSERT_NE(InventorySurface::GetCurrent(), nullptr);
    EXPECT_EQ(InventorySurface::GetCurrent()->GetItem(), kItems[1]);
    EXPECT_EQ(PlayedCount("inventory_replace"), 2);
    // The swap keeps the masks for the item now held, and its return gives them back.
    EXPECT_NE(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    GetGameInventory()->ReleaseHeldItem();
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    EXPECT_EQ(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    Update(3);
}

TEST_F(HudFixture, AHeldItemGoesBackWhenItsButtonLeaves) {
    Start();
    Give("wick");
    Click(SlotX(0), kSlotY);
    ASSERT_NE(InventorySurface::GetCurrent(), nullptr);
    // The effect "use" of a scene's interaction spends the last one while it is held.
    mHostWidget->AddWidget(new Scene(*FindSceneDefinition("cove")));
    mUniverse.ApplyEffects({{"use", "wick"}}, false);
    EXPECT_EQ(InventorySurface::GetCurrent(), nullptr);
    EXPECT_TRUE(Bar()->GetButtons().empty());
    EXPECT_EQ(TheHud()->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    Update(3);
    Click(640, 300); // no held item drops
    EXPECT_TRUE(HostChildren("random_error").empty());
}

TEST_F(HudFixture, TheHeldIconStaysFaintInItsButtonAndTheLargeOneIsAtTheMouse) {
    Start();
    Give("wick");
    Update(1);
    InventoryButton* wick = ButtonOf("wick");
    const auto centre = [&]() {
        std::unique_ptr<::Image> picture(Manager()->RenderToImage(wick));
        return picture->GetBits()[40 * picture->GetWidth() + 50];
    };
    const std::uint32_t colour = 0xFF100000u + 3 * 0x00201008u; // the third icon's colour
    EXPECT_EQ(centre(), colour);
    Click(SlotX(0), kSlotY);
    EXPECT_EQ(centre(), 0x55000000u | ((((colour >> 16) & 0xFF) * 85 / 255) << 16) |
                            ((((colour >> 8) & 0xFF) * 85 / 255) << 8) | ((colour & 0xFF) * 85 / 255));
}

TEST_F(HudFixture, ATooltipWhoseScriptEndsFirstIsForgottenAndNoneShowsWhileHolding) {
    Start("", "", hudtest::kHudConstants,
          std::string(hudtest::kHudLibrary) +
              "<animation name='inventory_tooltip'><pause time='2'/></animation>");
    Give("wick");
    Give("lens");
    Manager()->MouseMove(SlotX(0), kSlotY);
    InventoryButton* wick = ButtonOf("wick");
    AnimationWidget* tooltip = wick->GetTooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->mVariables.at("name"), "wick");
    EXPECT_EQ(tooltip->mVariables.at("center-x"), "390");
    EXPECT_EQ(tooltip->mVariables.at("y"), "630");
    Update(5);
    EXPECT_EQ(wick->GetTooltip(), nullptr);
    Manager()->MouseMove(640, 300);
    EXPECT_EQ(wick->GetTooltip(), nullptr);
    // Holding an item: no tooltip on the others.
    Click(SlotX(0), kSlotY);
    Manager()->MouseMove(SlotX(1), kSlotY);
    EXPECT_EQ(ButtonOf("lens")->GetTooltip(), nullptr);
    Update(3);
}

TEST_F(HudFixture, HundredsOfKindsWithoutPicturesOrLayoutPageDrawAndDrop) {
    // No layout at all: every button and arrow at x 0.
    Start("", "", "");
    Inventory* bar = Bar();
    for (int i = 0; i < 300; ++i)
        bar->GiveItem("kind" + std::to_string(i), false);
    for (int i = 0; i < 150; ++i)
        bar->GiveItem("kind7", false);
    bar->ShowPage(49);
    EXPECT_EQ(bar->GetPageCount(), 50);
    EXPECT_EQ(bar->GetPage(), 49);
    bar->ShowPage(400);
    EXPECT_EQ(bar->GetPage(), 49);
    EXPECT_EQ(mUniverse.mInventory.at("kind7"), 151);
    std::unique_ptr<::Image> picture(Manager()->RenderToImage(mHostWidget));
    ASSERT_NE(picture, nullptr);
    Update(2);
    int page = 0;
    const WidgetPoint point = bar->GetItemPosition("kind299", &page);
    EXPECT_EQ(page, 49);
    EXPECT_FLOAT_EQ(point.x, 0.0f);
    // The buttons have no size: nothing to click. The seam still uses items up.
    GetGameInventory()->RemoveItem("kind0");
    EXPECT_EQ(bar->GetButtons().size(), 299u);
    EXPECT_FLOAT_EQ(ButtonOf("kind1")->mX, 0.0f);
}
