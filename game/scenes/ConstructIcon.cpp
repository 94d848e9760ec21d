/*
 * Shows the silhouette of the item being built and keeps one current tooltip for it. MouseEnter
 * closes a tooltip still held before making the next, and MouseLeave closes it through its script.
 */
#include "game/scenes/ConstructIcon.h"

#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"

// Starts at alpha 0, so nothing is seen until the panel calls FadeTo.
ConstructIcon::ConstructIcon(const std::string& item)
    : DynamicWidget(GetConstantInt("construct-silhouette-x"), GetConstantInt("construct-silhouette-y"),
                    GetImageByName("silhouette_" + item), 0.0f),
      mItem(item) {
    mMouseVisible = true;
    // The whole rectangle takes the mouse: a silhouette is mostly transparent.
    mPixelHitTest = false;
}

AnimationWidget* ConstructIcon::GetTooltip() const {
    AnimationWidget* tooltip = mTooltip.Get();
    return tooltip != nullptr && tooltip->mParent != nullptr ? tooltip : nullptr;
}

void ConstructIcon::MouseEnter() {
    DynamicWidget::MouseEnter();
    if (AnimationWidget* old = GetTooltip()) old->RunScriptNamed("construct_icon_tooltip_done");
    auto* tooltip = new AnimationWidget("construct_icon_tooltip", mWidth / 2, 0, 0);
    tooltip->mRemoveWhenFinished = true;
    tooltip->mMouseVisible = false;
    tooltip->SetVariable("item", mItem);
    mTooltip.Set(tooltip);
    AddWidget(tooltip);
}

void ConstructIcon::MouseLeave() {
    AnimationWidget* tooltip = GetTooltip();
    // Dropped before the closing script runs, so a quick return of the mouse makes a new tooltip
    // and leaves this one to finish.
    mTooltip.Reset();
    if (tooltip != nullptr) tooltip->RunScriptNamed("construct_icon_tooltip_done");
    DynamicWidget::MouseLeave();
}
