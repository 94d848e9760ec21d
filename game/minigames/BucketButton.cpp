#include "game/minigames/BucketButton.h"

#include "game/scenes/SceneItem.h"

BucketButton::BucketButton(int x, int y, Image* up, Image* pressed, const Rect& clickArea)
    : mClickArea(clickArea) {
    SetLabelAndImages(up, "", x, y, pressed, nullptr, nullptr);
    // The label's centring must not shift the button: it stands where its picture stood.
    Move(static_cast<float>(x), static_cast<float>(y));
}

bool BucketButton::IsPointVisible(float x, float y) {
    return SceneItem::RectContains(mClickArea, SceneItem::TruncateToInt(x), SceneItem::TruncateToInt(y));
}
