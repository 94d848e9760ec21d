/*
 * Carries a lifted rune from the click that picked it up to the next one. MouseMove keeps the rune
 * under the pointer, and MouseDownCount sets it back home, offers its stone to the minigame's
 * UseItem at the click and then at the home place, and removes the layer. The layer and the rune
 * know each other only by weak references, so each is looked up again before use.
 */
#include "game/minigames/RuneSurface.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Rune.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/SceneItem.h"

#include <algorithm>

namespace {

constexpr int kPointerCursor = 0;
constexpr int kDraggingCursor = 2;

} // namespace

RuneSurface::RuneSurface(Rune* rune) : DynamicWidget(0, 0, nullptr, 1.0f) {
    mRune.Set(rune);
    mMouseVisible = true;
    mZOrder = kZOrder;
    // Read once for the whole carry: mouse positions on this layer count from the application's
    // corner, and subtracting the parent's place turns them into the minigame's coordinates.
    if (auto* parent = dynamic_cast<Widget*>(rune->mParent)) {
        const WidgetPoint at = parent->GetAbsolutePosition();
        mParentX = at.x;
        mParentY = at.y;
    }
}

void RuneSurface::AddedToManager(WidgetManager* manager) {
    DynamicWidget::AddedToManager(manager);
    if (gKivoApp != nullptr) Resize(0, 0, gKivoApp->mWidth, gKivoApp->mHeight);
}

void RuneSurface::RemovedFromManager(WidgetManager* manager) {
    // Reset here rather than in the click handler, so that the cursor also changes back when the
    // rune leaves and takes the layer with it.
    if (gKivoApp != nullptr) gKivoApp->SetCursor(kPointerCursor);
    DynamicWidget::RemovedFromManager(manager);
}

void RuneSurface::Draw(Graphics*) {
    // Set at each draw, so a cursor that another widget sets meanwhile does not last.
    if (gKivoApp != nullptr) gKivoApp->SetCursor(kDraggingCursor);
}

void RuneSurface::MouseMove(int x, int y) {
    DynamicWidget::MouseMove(x, y);
    Rune* rune = mRune.Get();
    Minigame* minigame = GetCurrentMinigame();
    if (rune == nullptr || minigame == nullptr) return;
    const int w = rune->mWidth, h = rune->mHeight;
    const int width = minigame->mWidth, height = minigame->mHeight;
    // The rune's centre stays inside the minigame (its size first, when it is the larger).
    const int cx = std::max(w / 2, std::min(width - w / 2, x - SceneItem::TruncateToInt(mParentX)));
    // With a height of 600 and a rune 60 high the centre stays between 30 and 570: a pointer at
    // 590 gives 570, and the rune's top edge lands at 540.
    const int cy = std::max(h / 2, std::min(height - h / 2, y - SceneItem::TruncateToInt(mParentY)));
    rune->SetPos(static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2));
}

void RuneSurface::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    Rune* rune = mRune.Get();
    if (rune == nullptr || !rune->mLifted) {
        Remove();
        return;
    }
    // All three steps must come before UseItem: it tests the rune's pixels where the rune stands,
    // and it refuses a rune that is still lifted.
    rune->SetPos(rune->mHomeX, rune->mHomeY);
    rune->mLifted = false;
    rune->SetVisible(false);
    Minigame* minigame = GetCurrentMinigame();
    bool placed = false;
    if (minigame != nullptr) {
        placed = minigame->UseItem(rune->mItem, SceneItem::TruncateToInt(static_cast<float>(x) - mParentX),
                                   SceneItem::TruncateToInt(static_cast<float>(y) - mParentY));
        // Dropped on no place of its item: its own home place takes it back. The rune is the
        // minigame's child, so its centre in the minigame is its home plus half its size.
        if (!placed && mRune.Get() == rune)
            placed = minigame->UseItem(rune->mItem, SceneItem::TruncateToInt(rune->mX) + rune->mWidth / 2,
                                       SceneItem::TruncateToInt(rune->mY) + rune->mHeight / 2);
    }
    // UseItem refuses everything once the game is solved or not playing; the rune then shows again
    // without being asked for. The second test skips a rune that went away during those calls.
    if (!placed && mRune.Get() == rune) PutBack(rune);
    // UseItem may have lifted another stone, which has a surface of its own by now; only this one
    // goes.
    Remove();
}

void RuneSurface::PutBack(Rune* rune) {
    rune->mPlaced = true;
    rune->SetVisible(true);
}
