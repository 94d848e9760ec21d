/*
 * Turns the universe's item counts and their order into a row of buttons split into pages. The
 * order in mButtons decides everything: an index divided by kSlots is the page and the remainder
 * is the slot. Gifts pass through AddToUniverse first, and a button is made only for a kind that
 * is new; RemoveItem goes the other way and closes the gap. After a change in the number of
 * buttons, UpdatePageCount has to run before ShowPage, which clamps to that count and sets what is
 * visible.
 */
#include "game/scenes/Inventory.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/InventoryButton.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/NewInventoryItems.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/StartConstructItem.h"
#include "game/shell/GameStats.h"
#include "game/shell/GameTexts.h"
#include "game/shell/Universe.h"
#include "graphics/Image.h"

#include <algorithm>

namespace {

Inventory* gCurrent = nullptr;
constexpr int kOverlayZOrder = 0x40000000; // above everything in the in-game host

} // namespace

Inventory::Inventory()
    : PassiveWidget(0, 0, nullptr, false), mCenterX(GetConstantInt("inventory-center-x")),
      mButtonWidth(GetConstantInt("inventory-button-width")), mButtonY(GetConstantInt("inventory-button-y")) {
    gCurrent = this;
    SetGameInventory(this);
    mConstructPanel = new ConstructPanel();
    AddWidget(mConstructPanel);
    AddWidget(new PassiveWidget(0, 0, GetImageByName("UI_hudpanel_inventory"), false));
    AddWidget(new TextLabel(GetLocalizedString(GameTexts::kInventory.mKey),
                            GetConstantInt("inventory-label-x"), GetConstantInt("inventory-label-y"),
                            "header", 0));
}

Inventory::~Inventory() {
    // A newer inventory may have taken over both pointers, so each is cleared only if it still
    // names this one.
    if (gCurrent == this) gCurrent = nullptr;
    if (GetGameInventory() == this) SetGameInventory(nullptr);
}

Inventory* Inventory::GetCurrent() {
    return gCurrent;
}

void Inventory::AddedToManager(WidgetManager* manager) {
    PassiveWidget::AddedToManager(manager);
    // Set again here because leaving the tree clears both pointers, and the constructor does not
    // run a second time.
    gCurrent = this;
    SetGameInventory(this);
    // The bar is built once, from the universe as the inventory first joins the tree.
    if (mBuilt) return;
    mBuilt = true;
    const int arrowDx = GetConstantInt("inventory-arrow-dx");
    mLeftArrow = ButtonWidget::ButtonWidgetFromAssets(mCenterX - arrowDx, GetConstantInt("inventory-arrow-y"),
                                                      "LeftArrowButton", "", true);
    AddWidget(mLeftArrow);
    mRightArrow = ButtonWidget::ButtonWidgetFromAssets(mCenterX + arrowDx, static_cast<int>(mLeftArrow->mY),
                                                       "RightArrowButton", "", true);
    AddWidget(mRightArrow);
    for (int k = 0; k < kSlots; ++k) {
        auto* anchor = new PassiveWidget(0, 0, nullptr, false);
        // Anchors are placed by their left edge, three slots on each side of the centre. With a
        // centre of 512 and a width of 80, slot 0 starts at 272 and slot 5 at 432.
        anchor->Move(static_cast<float>((k - 3) * mButtonWidth + mCenterX), static_cast<float>(mButtonY));
        mSlotAnchors.push_back(anchor);
        AddWidget(anchor);
    }
    if (gCurrentUniverse != nullptr) {
        // A copy: nothing here changes the order, but a button's making must not see it move.
        const std::vector<std::string> order = gCurrentUniverse->mInventoryOrder;
        for (const std::string& item : order)
            AddButton(item, false);
    }
    UpdatePageCount();
    ShowPage(0);
}

void Inventory::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent == this) gCurrent = nullptr;
    if (GetGameInventory() == this) SetGameInventory(nullptr);
    PassiveWidget::RemovedFromManager(manager);
}

// Appends a button in the next slot: with 7 buttons present the new one goes to slot 1 of page 1.
// Its visibility is not set here, so callers follow up with ShowPage.
void Inventory::AddButton(const std::string& item, bool glow) {
    const int n = static_cast<int>(mButtons.size());
    // InventoryButton takes the x of its centre, hence the half width added: 272 + 40 gives 312
    // for slot 0, and the button's left edge lands on the anchor's.
    auto* button =
        new InventoryButton(mButtonWidth * ((n % kSlots) - 3) + mButtonWidth / 2 + mCenterX, mButtonY, item);
    AddWidget(button);
    mButtons.push_back(button);
    if (glow) button->StartGlow();
    UpdatePageCount();
}

void Inventory::UpdatePageCount() {
    const int n = static_cast<int>(mButtons.size());
    // Rounds up, with at least one page even when empty: 0 and 6 buttons give 1 page, 7 give 2.
    mPageCount = std::max(1, (n + kSlots - 1) / kSlots);
    const bool single = mPageCount == 1;
    // The arrows do not exist until the inventory first joins the tree.
    if (mLeftArrow != nullptr) mLeftArrow->SetDisabled(single);
    if (mRightArrow != nullptr) mRightArrow->SetDisabled(single);
}

void Inventory::ShowPage(int page) {
    mPage = std::clamp(page, 0, mPageCount - 1);
    const int n = static_cast<int>(mButtons.size());
    for (int j = 0; j < n; ++j)
        mButtons[static_cast<size_t>(j)]->SetVisible(j / kSlots == mPage);
    // An anchor shows where the page has no button. With 8 buttons, page 1 fills slots 0 and 1, so
    // anchors 2 to 5 are visible.
    for (int k = 0; k < static_cast<int>(mSlotAnchors.size()); ++k)
        mSlotAnchors[static_cast<size_t>(k)]->SetVisible(k + kSlots * mPage >= n);
    MarkDirty();
}

void Inventory::ButtonPress(int id) {
    if (mLeftArrow != nullptr && id == mLeftArrow->mId) {
        PlaySoundByName("inventory_scroll_left");
        // Adding mPageCount - 1 steps back without going negative: from page 0 of 3 it gives 2.
        mPage = (mPage + mPageCount - 1) % mPageCount;
    } else if (mRightArrow != nullptr && id == mRightArrow->mId) {
        PlaySoundByName("inventory_scroll_right");
        mPage = (mPage + 1) % mPageCount;
    } else {
        return;
    }
    ShowPage(mPage);
}

bool Inventory::AddToUniverse(Universe& universe, const std::string& item) {
    // Has to be read before the += below, which creates the missing entry.
    const bool added = universe.mInventory.count(item) == 0;
    const ItemDefinition* definition = FindItemDefinition(item);
    universe.mInventory[item] += definition != nullptr ? definition->mUses : 1;
    std::vector<std::string>& order = universe.mInventoryOrder;
    // The order holds each name once, also when a saved game had lost the count.
    if (std::find(order.begin(), order.end(), item) == order.end()) order.push_back(item);
    return added;
}

bool Inventory::AddToUniverse(const std::string& item) {
    return gCurrentUniverse != nullptr && AddToUniverse(*gCurrentUniverse, item);
}

// The button check covers a universe and a bar that disagree: a kind that already has a button
// does not get a second one. Otherwise only the redraw is needed, since the buttons read their
// counts from the universe.
void Inventory::GiveItem(const std::string& item, bool glow) {
    if (AddToUniverse(item) && FindButton(item) == nullptr)
        AddButton(item, glow);
    else
        MarkDirty();
}

AnimationWidget* Inventory::GiveItems(const std::vector<std::string>& items, float x, float y,
                                      bool fromHiddenObjectScreen) {
    // In the HUD panel the items fly in, each handed over as its flight ends.
    if (mParent != nullptr && mManager != nullptr) {
        auto* flight = new NewInventoryItems(items, x, y, fromHiddenObjectScreen);
        mParent->AddWidget(flight);
        return flight;
    }
    if (gCurrentUniverse == nullptr) {
        DebugLogLine("no universe: a gift of items is lost");
        return nullptr;
    }
    for (const std::string& item : items) {
        // An empty piece of a list ("a, ,b") names no item.
        if (!item.empty()) GiveItem(item, true);
    }
    // New buttons show on their page only.
    ShowPage(mPage);
    // A script waiting for the items to fly in must not wait for ever.
    ++gNewInventoryItemsStarted;
    ++gNewInventoryItemsFinished;
    return nullptr;
}

// Returns null when nothing was started, either because the bar is not in a live tree or because
// ConstructPanel does not accept the item now.
AnimationWidget* Inventory::StartConstruct(const std::string& item, float x, float y) {
    if (mParent == nullptr || mManager == nullptr) {
        DebugLogLine(
            FormatString("the inventory is not shown: the construction of \"%s\" not started", item.c_str()));
        return nullptr;
    }
    if (!ConstructPanel::Accepts(item)) {
        DebugLogLine(FormatString("\"%s\" is being built: the construction of \"%s\" is refused",
                                  gCurrentUniverse != nullptr ? gCurrentUniverse->mConstructing.c_str() : "",
                                  item.c_str()));
        // The refusal is shown by an animation over the whole scene that ignores the mouse and
        // removes itself when it ends.
        if (WidgetContainer* top = SceneItem::TopContainer(this)) {
            auto* error = new AnimationWidget("random_error", 0, 0, 0);
            error->mRemoveWhenFinished = true;
            error->mZOrder = kOverlayZOrder;
            error->mPriority = 1;
            error->mMouseVisible = false;
            top->AddWidget(error);
        }
        return nullptr;
    }
    auto* overlay = new StartConstructItem(item, x, y);
    mParent->AddWidget(overlay);
    return overlay;
}

// Uses up one of the item. While some remain, only the count changes; the last one also takes the
// name out of the order and the button out of the bar.
void Inventory::RemoveItem(const std::string& item) {
    Universe* universe = gCurrentUniverse;
    if (universe == nullptr) return;
    const auto found = universe->mInventory.find(item);
    // An absent name would be entered only to be erased again: the order stays as it is.
    if (found == universe->mInventory.end()) return;
    if (--found->second >= 1) {
        MarkDirty();
        return;
    }
    universe->mInventory.erase(found);
    std::vector<std::string>& order = universe->mInventoryOrder;
    const auto named = std::find(order.begin(), order.end(), item);
    if (named != order.end()) order.erase(named);
    // During shutdown the universe is still brought up to date, but the buttons are left alone.
    if (gKivoApp != nullptr && gKivoApp->mShuttingDown) return;
    const auto button = std::find_if(mButtons.begin(), mButtons.end(),
                                     [&item](const InventoryButton* b) { return b->GetItem() == item; });
    if (button == mButtons.end()) return;
    // Goes from the back so that each button reads its neighbour's x before that is overwritten.
    // With A, B, C, D and B leaving, D takes C's place and then C takes B's. Only x has to move,
    // because the buttons share one y and ShowPage works out the page from the index.
    for (auto next = mButtons.end() - 1; next != button; --next)
        (*next)->mX = (*(next - 1))->mX;
    // The pointer is saved because the erase invalidates the iterator. The button leaves mButtons
    // before it leaves the tree, so the list does not hold a removed widget.
    InventoryButton* gone = *button;
    mButtons.erase(button);
    // Its held item goes back as it leaves.
    gone->Remove();
    // If the last page has just emptied, the clamp in ShowPage steps back: 7 buttons seen on page
    // 1 become 6 seen on page 0.
    UpdatePageCount();
    ShowPage(mPage);
}

bool Inventory::IsHoldingItem(const std::string& item) {
    const InventorySurface* surface = InventorySurface::GetCurrent();
    return surface != nullptr && surface->GetItem() == item;
}

void Inventory::ReleaseHeldItem() {
    if (InventorySurface* surface = InventorySurface::GetCurrent()) surface->Remove();
}

Widget* Inventory::FindButton(const std::string& item) {
    for (InventoryButton* button : mButtons)
        if (button->GetItem() == item) return button;
    return nullptr;
}

// Gives the absolute top left corner of the icon. A part wanted by the construction comes first,
// then an existing button, then the slot that the next new button would take. The page is reported
// but not turned to; a null page pointer is allowed.
WidgetPoint Inventory::GetItemPosition(const std::string& item, int* page) {
    WidgetPoint point;
    int width = mButtonWidth;
    int at = -1;
    for (size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i]->GetItem() != item) continue;
        at = static_cast<int>(i);
        break;
    }
    if (mConstructPanel != nullptr && mConstructPanel->FindPartPosition(item, &point)) {
        // A component the construction under way wants.
        if (page != nullptr) *page = -1;
        width = GetConstantInt("construct-button-width");
    } else if (at >= 0) {
        if (page != nullptr) *page = at / kSlots;
        point = mButtons[static_cast<size_t>(at)]->GetAbsolutePosition();
    } else {
        const int n = static_cast<int>(mButtons.size());
        if (page != nullptr) *page = n / kSlots;
        // Room is made for a button that does not exist yet. With 6 buttons the new kind belongs
        // to page 1, and without a count of 2 ShowPage(1) would clamp back to page 0.
        mPageCount = std::max(mPageCount, n / kSlots + 1);
        // Before the bar is built there are no anchors, so its own origin stands in.
        point = mSlotAnchors.empty() ? LocalToAbsolute(0, 0)
                                     : mSlotAnchors[static_cast<size_t>(n % kSlots)]->GetAbsolutePosition();
    }
    if (Image* icon = GetImageByName("icon_" + item)) {
        // Centres the icon in its cell: 60 wide in a cell of 80 moves it right by 10. Without an
        // icon the point stays at the cell's corner.
        point.x += static_cast<float>((width - icon->GetWidth()) / 2);
        point.y += static_cast<float>((GetConstantInt("inventory-button-height") - icon->GetHeight()) / 2);
    }
    return point;
}

WidgetPoint Inventory::GetItemPosition(const std::string& item) {
    return GetItemPosition(item, nullptr);
}
