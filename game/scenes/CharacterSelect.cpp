/*
 * Shows the party members as portrait buttons and answers hovering and clicking. The universe's
 * mParty holds each member's state: 0 hidden, 1 active, 2 shown switched off. Adding or removing a
 * member writes that state first, then RefreshPortrait draws the button from it. The state also
 * decides the mouse's effect: hovering works in state 2, clicking in state 1. Tooltip, dialog and
 * held character are added to the panel's parent, so the panel must itself stand in a tree for
 * them to appear.
 */
#include "game/scenes/CharacterSelect.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/OverlayAnimation.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/Scene.h"
#include "game/shell/Universe.h"

namespace {

constexpr int kDialogZOrder = 0x100000;

} // namespace

CharacterSelect::CharacterSelect() : PassiveWidget(0, 0, nullptr, false) {
    SetGameParty(this);
    for (const char* name : kNames) {
        ButtonWidget* portrait = ButtonWidget::ButtonWidgetFromAssets(
            0, GetConstantInt(FormatString("%s-y", name)), name, "", true);
        portrait->mX = static_cast<float>(GetConstantInt(FormatString("%s-x", name)));
        AddWidget(portrait);
        mPortraits[name] = portrait;
        RefreshPortrait(name);
    }
    if (gCurrentUniverse != nullptr) {
        // Only the saved state "hide" starts the panel hidden; without the entity it is shown.
        const auto party = gCurrentUniverse->mEntityStates.find("party");
        if (party != gCurrentUniverse->mEntityStates.end() && party->second.mState == "hide")
            SetPanelVisible(false);
    }
}

CharacterSelect::~CharacterSelect() {
    // Another panel may have registered since, and its registration must stay.
    if (GetGameParty() == this) SetGameParty(nullptr);
}

void CharacterSelect::AddedToManager(WidgetManager* manager) {
    PassiveWidget::AddedToManager(manager);
    // Registers again, because leaving a manager cleared what the constructor had set.
    SetGameParty(this);
}

void CharacterSelect::RemovedFromManager(WidgetManager* manager) {
    if (GetGameParty() == this) SetGameParty(nullptr);
    PassiveWidget::RemovedFromManager(manager);
}

// No universe or an unknown name gives 0, which hides the portrait.
int CharacterSelect::PartyState(const std::string& name) {
    if (gCurrentUniverse == nullptr) return 0;
    const auto found = gCurrentUniverse->mParty.find(name);
    return found != gCurrentUniverse->mParty.end() ? found->second : 0;
}

// An empty string means the id belongs to no portrait; callers test for it.
std::string CharacterSelect::NameOf(int id) const {
    for (const auto& [name, portrait] : mPortraits)
        if (portrait->mId == id) return name;
    return {};
}

AnimationWidget* CharacterSelect::GetTooltip() const {
    AnimationWidget* tooltip = mTooltip.Get();
    // A tooltip already out of the tree counts as gone, even if the object still exists. GetDialog
    // follows the same rule.
    return tooltip != nullptr && tooltip->mParent != nullptr ? tooltip : nullptr;
}

AnimationWidget* CharacterSelect::GetDialog() const {
    AnimationWidget* dialog = mDialog.Get();
    return dialog != nullptr && dialog->mParent != nullptr ? dialog : nullptr;
}

void CharacterSelect::RefreshPortrait(const std::string& name) {
    const auto found = mPortraits.find(name);
    if (found == mPortraits.end()) return;
    ButtonWidget* portrait = found->second;
    std::string base = name;
    switch (PartyState(name)) {
    case 0:
        portrait->SetVisible(false);
        break;
    case 1:
        portrait->SetVisible(true);
        break;
    case 2:
        portrait->SetVisible(true);
        // The suffix goes before the button state: a member "x" switched off uses "x_offUp",
        // "x_offOver" and "x_offDown".
        base += "_off";
        break;
    default:
        // A state the game never sets: the portrait stays as it was.
        break;
    }
    // A hidden portrait needs no images; they are fetched when a later refresh shows it.
    if (!portrait->mVisible) return;
    portrait->mUpImage = GetImageByName(base + "Up");
    portrait->mOverImage = GetImageByName(base + "Over");
    portrait->mDownImage = GetImageByName(base + "Down");
    portrait->MarkDirty();
}

void CharacterSelect::AddPartyMember(const std::string& name) {
    if (gCurrentUniverse != nullptr) gCurrentUniverse->mParty[name] = 1;
    const auto found = mPortraits.find(name);
    if (found == mPortraits.end()) return;
    RefreshPortrait(name);
    // During shutdown the state and portrait are still updated, but no new animations are started.
    if (gKivoApp != nullptr && gKivoApp->mShuttingDown) return;
    const ButtonWidget* portrait = found->second;
    // Centred on the portrait in the panel's own coordinates: x 40 and width 61 give 40 + 30 = 70.
    auto* glow = new AnimationWidget("character_glow", static_cast<int>(portrait->mX) + portrait->mWidth / 2,
                                     static_cast<int>(portrait->mY) + portrait->mHeight / 2, 0);
    glow->mRemoveWhenFinished = true;
    glow->mMouseVisible = false;
    AddWidget(glow);
    if (mParent != nullptr) mParent->AddWidget(new OverlayAnimation(FormatString("added_%s", name.c_str())));
}

void CharacterSelect::RemovePartyMember(const std::string& name) {
    if (gCurrentUniverse != nullptr) gCurrentUniverse->mParty[name] = 2;
    RefreshPortrait(name);
}

void CharacterSelect::SetPanelVisible(bool visible) {
    // Removes all flags at once, so the panel is neither seen nor clicked. Showing it writes 0,
    // which also drops single bits that other code put in this mask.
    mFlagsRemoveMask = visible ? 0 : ~0;
    MarkDirty();
}

bool CharacterSelect::IsHoldingCharacter(const std::string& name) {
    const CharacterSurface* surface = CharacterSurface::GetCurrent();
    return surface != nullptr && surface->GetName() == name;
}

void CharacterSelect::ReleaseHeldCharacter() {
    if (CharacterSurface* surface = CharacterSurface::GetCurrent()) surface->Remove();
}

// Finds hidden portraits too; null means a name for which no button was made.
Widget* CharacterSelect::GetPortrait(const std::string& name) {
    const auto found = mPortraits.find(name);
    return found != mPortraits.end() ? found->second : nullptr;
}

void CharacterSelect::ButtonMouseEnter(int id) {
    const std::string name = NameOf(id);
    if (name.empty() || PartyState(name) != 2 || mParent == nullptr) return;
    // Keeps at most one tooltip up when the mouse moves straight from one portrait to another.
    if (AnimationWidget* old = GetTooltip()) old->Remove();
    auto* tooltip = new AnimationWidget(name + "_tooltip", 0, 0, 0);
    tooltip->mRemoveWhenFinished = true;
    tooltip->mMouseVisible = false;
    tooltip->mZOrder = kDialogZOrder;
    mTooltip.Set(tooltip);
    mParent->AddWidget(tooltip);
}

void CharacterSelect::ButtonMouseLeave(int) {
    AnimationWidget* tooltip = GetTooltip();
    // Forgotten before the closing script runs, so a new hover does not cut that script short. The
    // tooltip removes itself when the script ends.
    mTooltip.Reset();
    if (tooltip != nullptr) tooltip->RunScriptNamed("character_tooltip_done");
}

void CharacterSelect::ButtonPress(int id) {
    const std::string name = NameOf(id);
    if (name.empty() || PartyState(name) != 1 || mParent == nullptr) return;
    if (name == kAdviser) {
        // Pressing again while the dialog is up does nothing, so the scene is switched once per
        // dialog.
        if (GetDialog() != nullptr) return;
        if (Scene* scene = Scene::GetCurrentScene()) scene->ShowSceneClear(false);
        auto* dialog = new AnimationWidget("character_topdialog", 0, 0, 0);
        dialog->mRemoveWhenFinished = true;
        dialog->mZOrder = kDialogZOrder;
        dialog->SetVariable("character", name);
        std::string tip;
        if (gCurrentUniverse != nullptr) {
            // The tip is kept as the state of an entity named after the adviser; without one the
            // dialog gets an empty text.
            const auto found = gCurrentUniverse->mEntityStates.find(std::string(kAdviser) + "_tip");
            if (found != gCurrentUniverse->mEntityStates.end()) tip = found->second.mState;
        }
        dialog->SetVariable("text", tip);
        // Attached so that OnAnimationDone hears of the dialog's end and can switch the scene
        // back.
        Attach(dialog);
        mDialog.Set(dialog);
        mParent->AddWidget(dialog);
        return;
    }
    // The pressed button may still hold the mouse capture, which would keep mouse input from the
    // surface added below.
    if (mManager != nullptr) mManager->ReleaseMouseCapture();
    // One member in hand at a time.
    if (CharacterSurface* held = CharacterSurface::GetCurrent()) held->Remove();
    mParent->AddWidget(new CharacterSurface(name));
}

void CharacterSelect::OnAnimationDone(int ownerId) {
    PassiveWidget::OnAnimationDone(ownerId);
    // Other animations may report here too; only the dialog's end switches the scene back.
    if (!mDialog.Is(ownerId)) return;
    mDialog.Reset();
    if (Scene* scene = Scene::GetCurrentScene()) scene->ShowSceneClear(true);
}
