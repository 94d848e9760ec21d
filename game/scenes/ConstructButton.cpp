/*
 * Shows one component's state from the universe's counts, the player's mode and what the current
 * scene offers. The count is not stored here: Remaining reads it afresh for drawing and for the
 * tooltip. UpdateSelf adds or removes the highlight animation, and Draw takes its presence as the
 * sign that the scene can give the part, choosing colour over grey by it. Highlight and tooltip
 * are children held through weak handles.
 */
#include "game/scenes/ConstructButton.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/GameApp.h"
#include "engine/TextLabel.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/Scene.h"
#include "game/shell/PlayerState.h"
#include "game/shell/Universe.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstring>

namespace {

// Without a player state the player counts as casual.
bool IsExpert() {
    return gCurrentPlayerState != nullptr && gCurrentPlayerState->mExpert == 1;
}

// A copy of the picture turned grey, its alpha kept; null without pixels to copy.
std::unique_ptr<Image> GreyCopy(Image* icon) {
    std::uint32_t* bits = icon != nullptr ? icon->GetBits() : nullptr;
    if (bits == nullptr || icon->mWidth <= 0 || icon->mHeight <= 0) return nullptr;
    auto grey = std::make_unique<Image>();
    grey->Create(icon->mWidth, icon->mHeight);
    std::uint32_t* out = grey->GetBits();
    if (out == nullptr) return nullptr;
    // Copies all pixels as one block, four bytes each: a 64 by 64 icon takes 16384 bytes. The
    // sizes are widened before multiplying so that the product is not formed in int.
    std::memcpy(out, bits,
                static_cast<size_t>(icon->mWidth) * static_cast<size_t>(icon->mHeight) * sizeof(*out));
    grey->BitsChanged();
    // Works on the copy, so the picture from GetImageByName, which others may draw too, keeps its
    // colours.
    MakeImageGrey(grey.get());
    return grey;
}

} // namespace

ConstructButton::ConstructButton(int x, int y, const std::string& component, int needed)
    : PassiveWidget(x, y, nullptr, true), mComponent(component), mNeeded(needed) {
    mTickX = GetConstantInt("construct-checkmark-x");
    mTickY = GetConstantInt("construct-checkmark-y");
    mIcon = GetImageByName("icon_" + component);
    mGreyIcon = GreyCopy(mIcon);
    mTick = GetImageByName("itemFound");
    const int width = GetConstantInt("inventory-button-width");
    const int height = GetConstantInt("inventory-button-height");
    Resize(static_cast<float>(x), static_cast<float>(y), width, height);
    if (mIcon != nullptr) {
        // Centres the icon: a button 80 wide with an icon 50 wide gives (80 - 50) / 2 = 15. A
        // larger icon gets a negative offset and overhangs.
        mIconX = (width - mIcon->GetWidth()) / 2;
        mIconY = (height - mIcon->GetHeight()) / 2;
    }
}

ConstructButton::~ConstructButton() = default;

// With 3 needed, 1 collected gives 2, 5 collected give 0, and no universe gives 3. The lookup uses
// find, so asking never adds an entry to the universe's map.
int ConstructButton::Remaining() const {
    int collected = 0;
    if (gCurrentUniverse != nullptr) {
        const auto found = gCurrentUniverse->mConstructs.find(mComponent);
        if (found != gCurrentUniverse->mConstructs.end()) collected = found->second;
    }
    return std::max(0, mNeeded - collected);
}

// An animation that is still alive but has left the tree counts as gone, so UpdateSelf may make a
// new one.
AnimationWidget* ConstructButton::GetHighlight() const {
    AnimationWidget* highlight = mHighlight.Get();
    return highlight != nullptr && highlight->mParent != nullptr ? highlight : nullptr;
}

AnimationWidget* ConstructButton::GetTooltip() const {
    AnimationWidget* tooltip = mTooltip.Get();
    return tooltip != nullptr && tooltip->mParent != nullptr ? tooltip : nullptr;
}

void ConstructButton::Draw(Graphics* g) {
    const int remaining = Remaining();
    AnimationWidget* highlight = GetHighlight();
    // The highlight lies under the icon: the tree does not draw it (it is hidden there), this does.
    if (remaining > 0 && highlight != nullptr) {
        // The translation below must not shift the icon, so the state is put back before anything
        // else is drawn.
        const GraphicsState saved(*g);
        g->Translate(highlight->mX, highlight->mY);
        WidgetFlagsState flags;
        flags.mAboveModalFlags = kWidgetFlagsDefault;
        flags.mBelowModalFlags = kWidgetFlagsDefault;
        flags.mReachedModal = true;
        // Visible just for this call; left on, the tree would draw the highlight a second time,
        // over the icon.
        highlight->mVisible = true;
        highlight->DrawAll(&flags, g);
        highlight->mVisible = false;
        g->CopyState(saved);
    }
    const GraphicsState saved(*g);
    Image* image = mIcon;
    // White keeps the icon's hues, and alpha 150 of 255 leaves it about 59 percent opaque.
    if (remaining == 0) {
        g->SetColor(Color(255, 255, 255, 150));
        g->SetColorizeImages(true);
    } else if (highlight == nullptr && !IsExpert() && mGreyIcon != nullptr) {
        image = mGreyIcon.get();
    }
    if (image != nullptr) g->DrawImage(image, mIconX, mIconY);
    // A single missing part gets no number: 3 remaining writes "3", 1 remaining writes nothing.
    if (remaining > 1 && PrepareTextDraw(g, "tiny", 1.0f)) {
        g->SetColor(Color(255, 255, 255, 255));
        g->WriteString(FormatString("%d", remaining), mWidth - 8, mHeight - 11, -1, 1);
    }
    if (remaining == 0 && mTick != nullptr) g->DrawImage(mTick, mTickX, mTickY);
    g->CopyState(saved);
}

void ConstructButton::UpdateSelf() {
    PassiveWidget::UpdateSelf();
    Scene* scene = Scene::GetCurrentScene();
    GameScreens* screens = GetGameScreens();
    // An expert sees none (one made before a change of mode goes).
    const bool offered = !IsExpert() && scene != nullptr && screens->GetPopupScreen() == nullptr &&
                         screens->GetFullScreen() == nullptr && scene->OffersItems(mComponent);
    AnimationWidget* highlight = GetHighlight();
    if (offered) {
        // A running highlight is left alone, as this runs on each update and would otherwise
        // restart it.
        if (highlight != nullptr) return;
        highlight = new AnimationWidget("construct_icon_highlight", mIconX, mIconY, 0);
        highlight->mRemoveWhenFinished = true;
        highlight->mMouseVisible = false;
        highlight->SetVariable("name", mComponent);
        // Drawn by Draw, under the icon.
        highlight->mVisible = false;
        highlight->mZOrder = -1;
        mHighlight.Set(highlight);
        AddWidget(highlight);
        MarkDirty();
    } else if (highlight != nullptr) {
        // The handle is emptied first, so GetHighlight already answers null while the widget is
        // being removed.
        mHighlight.Reset();
        highlight->Remove();
        MarkDirty();
    }
}

void ConstructButton::MouseEnter() {
    PassiveWidget::MouseEnter();
    if (IsExpert()) return;
    // The old tooltip is ended by its own script rather than removed, so it may still be in the
    // tree beside the new one.
    if (AnimationWidget* old = GetTooltip()) old->RunScriptNamed("construct_button_tooltip_done");
    auto* tooltip = new AnimationWidget("construct_button_tooltip", mWidth / 2, 0, 0);
    tooltip->mRemoveWhenFinished = true;
    tooltip->mMouseVisible = false;
    tooltip->SetVariable("name", mComponent);
    // "found" wins over "in-scene"; a part that is missing and not offered sets neither.
    if (Remaining() == 0)
        tooltip->SetVariable("found", "1");
    else if (GetHighlight() != nullptr)
        tooltip->SetVariable("in-scene", "1");
    mTooltip.Set(tooltip);
    AddWidget(tooltip);
}

void ConstructButton::MouseLeave() {
    AnimationWidget* tooltip = GetTooltip();
    // Forgetting the tooltip at once makes GetTooltip answer null while the closing script still
    // plays.
    mTooltip.Reset();
    if (tooltip != nullptr) tooltip->RunScriptNamed("construct_button_tooltip_done");
    PassiveWidget::MouseLeave();
}
