/*
 * Runs one construction at a time. The universe holds the truth, mConstructing for the item and
 * mConstructs for the collected parts, while the panel's widgets only show it. SetRecipe stores
 * the name and builds the display, AddPart counts, and TryConstruct answers once when the counts
 * suffice. MakeItemFlight must come before HidePanel, which uses up the parts and clears the name.
 * The widgets outlive that until the hide script signals, so state and display end at different
 * moments.
 */
#include "game/scenes/ConstructPanel.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/OverlayAnimation.h"
#include "engine/TextLabel.h"
#include "game/scenes/ConstructButton.h"
#include "game/scenes/ConstructIcon.h"
#include "game/scenes/NewInventoryItems.h"
#include "game/shell/GameStats.h"
#include "game/shell/Universe.h"

namespace {

// The number of button places the bar is laid out for; a longer recipe is logged but still gets
// all its buttons.
constexpr int kLaidOut = 4;

// Null means the item has no definition, which callers treat like a recipe without components.
const std::vector<RecipeComponent>* RecipeOf(const std::string& item) {
    const ItemDefinition* definition = FindItemDefinition(item);
    return definition != nullptr ? &definition->mRecipe : nullptr;
}

} // namespace

ConstructPanel::ConstructPanel()
    : DynamicWidget(GetConstantInt("construct-panel-x"), 0, GetImageByName("UI_build_bar"), 1.0f),
      mShownY(GetConstantInt("construct-panel-y")), mHiddenY(GetConstantInt("construct-panel-invisible-y")),
      mButtonWidth(GetConstantInt("construct-button-width")), mButtonY(GetConstantInt("construct-button-y")) {
    mY = static_cast<float>(mHiddenY);
    mZOrder = -1;
    mMouseVisible = true;
    AddWidget(new TextLabel(GetLocalizedString("construct"), GetConstantInt("construct-label-x"),
                            GetConstantInt("construct-label-y"), "header", 0));
}

// Centres n buttons in the space of four. With x 100 and width 80, four start at 100, three at 140
// and two at 180; five start at 60, overhanging by half a button on each side.
int ConstructPanel::FirstButtonX(int x, int n, int width) {
    return x + ((kLaidOut - n) * width) / 2;
}

// Turns false as soon as HidePanel clears the name, though the silhouette is still there during
// the slide out.
bool ConstructPanel::IsUp() const {
    return mIcon != nullptr && gCurrentUniverse != nullptr && !gCurrentUniverse->mConstructing.empty();
}

void ConstructPanel::AddedToManager(WidgetManager* manager) {
    DynamicWidget::AddedToManager(manager);
    // Restores a construction from the universe without slide or sound. An existing silhouette
    // means the panel was merely added again. If all parts were already there, mCompleteSaved
    // leaves the completion to Update.
    if (gCurrentUniverse != nullptr && !gCurrentUniverse->mConstructing.empty() && mIcon == nullptr &&
        SetRecipe(gCurrentUniverse->mConstructing, true))
        mCompleteSaved = HasAllComponents(*gCurrentUniverse);
}

void ConstructPanel::Update() {
    DynamicWidget::Update();
    if (!mCompleteSaved || mManager == nullptr) return;
    // The flight goes where gifts go, beside the inventory in the HUD panel; until the
    // inventory is there, the saved game keeps the construction as it is.
    WidgetContainer* holder = mParent != nullptr ? mParent->mParent : nullptr;
    if (holder == nullptr) return;
    // Cleared only once a holder exists, so earlier updates keep trying and later ones do nothing.
    mCompleteSaved = false;
    // The construction may have been completed in the meantime by the usual way.
    if (!IsAwaitingCompletion()) return;
    // No items of its own: its "check-construct" runs the completion as a gift's would.
    WidgetPoint from = GetAbsolutePosition();
    if (mIcon != nullptr) {
        from = mIcon->GetAbsolutePosition();
        from.x += static_cast<float>(mIcon->mWidth / 2);
        from.y += static_cast<float>(mIcon->mHeight / 2);
    }
    holder->AddWidget(NewInventoryItems::CompletingConstruction(from.x, from.y));
}

// Removes the child widgets but only forgets the hide script. If that script signals later, its id
// no longer matches in OnAnimationSignal, so it can't take down the next construction's widgets.
void ConstructPanel::ClearDisplay() {
    for (ConstructButton* button : mButtons)
        button->Remove();
    mButtons.clear();
    if (mIcon != nullptr) mIcon->Remove();
    mIcon = nullptr;
    if (mGlow != nullptr) mGlow->Remove();
    mGlow = nullptr;
    mHideScript.Reset();
}

// The item already under construction is accepted too, which lets AddedToManager show a restored
// one.
bool ConstructPanel::Accepts(const std::string& item) {
    const Universe* universe = gCurrentUniverse;
    return universe != nullptr && !item.empty() &&
           (universe->mConstructing.empty() || universe->mConstructing == item);
}

bool ConstructPanel::SetRecipe(const std::string& item, bool immediate) {
    Universe* universe = gCurrentUniverse;
    if (universe == nullptr || item.empty()) return false;
    if (!Accepts(item)) {
        DebugLogLine(FormatString("\"%s\" is being built: the construction of \"%s\" is refused",
                                  universe->mConstructing.c_str(), item.c_str()));
        return false;
    }
    // The same item is refused only while its silhouette exists. A name without a silhouette is a
    // restored construction, and a silhouette without a name is one still sliding out; both go on.
    if (!universe->mConstructing.empty() && mIcon != nullptr) {
        DebugLogLine(FormatString("\"%s\" is already being built", item.c_str()));
        return false;
    }
    // What a hide that never said it was done left behind.
    ClearDisplay();
    universe->mConstructing = item;
    // Lets TryConstruct answer again for the new construction.
    mCompleted = false;
    mIcon = new ConstructIcon(item);
    mIcon->FadeTo(1.0f, 0.02f, false);
    AddWidget(mIcon);
    mGlow = new AnimationWidget("", 0, 0, 0);
    mGlow->SetImage(GetImageByName("itemPulse"));
    mGlow->mMouseVisible = false;
    // Stays hidden until AddPart moves it to a button.
    mGlow->SetVisible(false);
    AddWidget(mGlow);
    static const std::vector<RecipeComponent> kNone;
    const std::vector<RecipeComponent>* recipe = RecipeOf(item);
    // An unknown item still gets its silhouette and the panel, just without buttons.
    if (recipe == nullptr) recipe = &kNone;
    const int n = static_cast<int>(recipe->size());
    if (n > kLaidOut)
        DebugLogLine(FormatString("\"%s\" has %d components: the panel lays out four", item.c_str(), n));
    const int x0 = FirstButtonX(GetConstantInt("construct-button-x"), n, mButtonWidth);
    for (int i = 0; i < n; ++i) {
        const RecipeComponent& component = (*recipe)[static_cast<size_t>(i)];
        auto* button =
            new ConstructButton(x0 + mButtonWidth * i, mButtonY, component.mName, component.mCount);
        AddWidget(button);
        mButtons.push_back(button);
    }
    // Only y changes. An immediate call passes speed 0 in place of the slide.
    MoveTo(kKeep, static_cast<float>(mShownY), kKeep, 0.0f, 0.0f, 0.0f, false,
           immediate ? 0.0f : kSlideSpeed);
    if (!immediate) PlaySoundByName("construct_slide_in");
    MarkDirty();
    return true;
}

void ConstructPanel::AddPart(const std::string& component) {
    // Counted even when no button matches or nothing is being built, so parts found early are
    // there when a construction starts. A first part starts from 0.
    if (gCurrentUniverse != nullptr) ++gCurrentUniverse->mConstructs[component];
    MarkDirty();
    for (ConstructButton* button : mButtons) {
        if (button->GetComponent() != component) continue;
        if (mGlow != nullptr) {
            mGlow->Move(button->mX + static_cast<float>(GetConstantInt("inventory-glow-x")),
                        button->mY + static_cast<float>(GetConstantInt("inventory-glow-y")));
            mGlow->SetVisible(true);
            mGlow->RunScriptNamed("inventory_item_glow");
        }
        return;
    }
}

// With 2 of a component needed, 1 collected gives false and 2 or more give true. An item with an
// empty or unknown recipe is complete at once, but no item at all never is.
bool ConstructPanel::HasAllComponents(const Universe& universe) {
    if (universe.mConstructing.empty()) return false;
    if (const std::vector<RecipeComponent>* recipe = RecipeOf(universe.mConstructing)) {
        for (const RecipeComponent& component : *recipe) {
            const auto found = universe.mConstructs.find(component.mName);
            if (found == universe.mConstructs.end() || found->second < component.mCount) return false;
        }
    }
    return true;
}

bool ConstructPanel::IsAwaitingCompletion() const {
    return gCurrentUniverse != nullptr && !mCompleted && HasAllComponents(*gCurrentUniverse);
}

OverlayAnimation* ConstructPanel::TryConstruct() {
    Universe* universe = gCurrentUniverse;
    // Once per construction: the built item's own flight asks again.
    if (!IsAwaitingCompletion()) return nullptr;
    // Only this flag changes; mConstructing stays set because MakeItemFlight and EndConstruction
    // still need it.
    mCompleted = true;
    if (mIcon != nullptr) mIcon->FadeTo(0.0f, 0.02f, false);
    auto* overlay = new OverlayAnimation("constructed_item");
    overlay->SetVariable("item", universe->mConstructing);
    return overlay;
}

NewInventoryItems* ConstructPanel::MakeItemFlight() {
    // After HidePanel the name is empty and there is nothing left to fly.
    if (gCurrentUniverse == nullptr || gCurrentUniverse->mConstructing.empty()) return nullptr;
    WidgetPoint from = GetAbsolutePosition();
    if (mIcon != nullptr) {
        from = mIcon->GetAbsolutePosition();
        from.x += static_cast<float>(mIcon->mWidth / 2);
        from.y += static_cast<float>(mIcon->mHeight / 2);
    }
    return new NewInventoryItems({gCurrentUniverse->mConstructing}, from.x, from.y, false);
}

// Takes only what the recipe needs: of 3 collected with 2 needed, 1 stays for a later
// construction, while exactly 2 erases the entry. Components never collected are skipped.
void ConstructPanel::EndConstruction(Universe& universe) {
    if (const std::vector<RecipeComponent>* recipe = RecipeOf(universe.mConstructing)) {
        for (const RecipeComponent& component : *recipe) {
            const auto found = universe.mConstructs.find(component.mName);
            if (found == universe.mConstructs.end()) continue;
            found->second -= component.mCount;
            if (found->second <= 0) universe.mConstructs.erase(found);
        }
    }
    // Cleared last, since the recipe above is looked up by this name.
    universe.mConstructing.clear();
}

void ConstructPanel::HidePanel() {
    // The universe is settled before the slide begins, so a new item can be accepted while the old
    // display is still leaving.
    if (gCurrentUniverse != nullptr) EndConstruction(*gCurrentUniverse);
    MoveTo(kKeep, static_cast<float>(mHiddenY), kKeep, 0.0f, 0.0f, 0.0f, false, kSlideSpeed);
    auto* hide = new AnimationWidget("hide_construct_panel", 0, 0, 0);
    hide->mRemoveWhenFinished = true;
    hide->mMouseVisible = false;
    // Borrowed, not owned: the script's end must not take the panel with it.
    hide->BorrowObjects({{"panel", this}});
    // Set before the script joins the tree, so that even an early signal finds its id here.
    mHideScript.Set(hide);
    AddWidget(hide);
}

void ConstructPanel::OnAnimationSignal(int ownerId, const std::string& message) {
    // Other messages and other animations' signals are ignored, among them those of a hide script
    // that ClearDisplay has forgotten.
    if (message != "finished-adding-item" || !mHideScript.Is(ownerId)) return;
    mHideScript.Reset();
    // Only now is the panel emptied, so the buttons remain on it while it slides away. The glow
    // stays until the next ClearDisplay.
    for (ConstructButton* button : mButtons)
        button->Remove();
    mButtons.clear();
    if (mIcon != nullptr) mIcon->Remove();
    mIcon = nullptr;
}

// Gives the position of the first matching button. A null point just asks whether there is one,
// and on false the point is left untouched.
bool ConstructPanel::FindPartPosition(const std::string& component, WidgetPoint* point) {
    for (ConstructButton* button : mButtons) {
        if (button->GetComponent() != component) continue;
        if (point != nullptr) *point = button->GetAbsolutePosition();
        return true;
    }
    return false;
}
