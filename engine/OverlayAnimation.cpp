/*
 * Makes a scripted widget act as a screen-wide cover: both hit tests accept every point, and
 * joining the tree fits position and size to the application's area. Leaving the tree has the
 * mouse target worked out again.
 */
#include "engine/OverlayAnimation.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"

OverlayAnimation::OverlayAnimation(const std::string& scriptName) : AnimationWidget(scriptName, 0, 0, 0) {
    mRemoveWhenFinished = true;
    mPriority = kOnTop;
    mZOrder = kOnTop;
    mMouseVisible = true;
}

bool OverlayAnimation::IsPointVisible(float, float) {
    return true;
}

bool OverlayAnimation::Contains(int, int) {
    return true;
}

void OverlayAnimation::AddedToManager(WidgetManager* manager) {
    AnimationWidget::AddedToManager(manager);
    WidgetPoint origin;
    if (mParent != nullptr) origin = mParent->GetAbsolutePosition();
    // Positions are relative to the parent, so its offset is cancelled: a parent at (100, 50) puts
    // the overlay at (-100, -50), the screen's corner.
    SetPos(-origin.x, -origin.y);
    const KivoAppBase* app = manager != nullptr ? manager->mApp : gKivoApp;
    if (app != nullptr) {
        mWidth = app->mWidth;
        mHeight = app->mHeight;
    }
    // An empty or missing script never ends, and would cover the screen for good.
    if (IsFinished() && !mRemoveRequested) Remove();
}

void OverlayAnimation::RemovedFromManager(WidgetManager* manager) {
    AnimationWidget::RemovedFromManager(manager);
    // Done after the base call, when the overlay has finished its own leaving.
    if (manager != nullptr) manager->RecomputeMouseOver();
}
