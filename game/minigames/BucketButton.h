#pragma once

// The click area of one bucket of the bucket puzzle: a button without label showing the
// puzzle's button image (its glow while pressed or selected), hit only inside the rectangle of
// the bucket's "button" entity. Main thread only.

#include "framework/ButtonWidget.h"
#include "graphics/Rect.h"

class Image;

class BucketButton : public ButtonWidget {
public:
    // At (x, y); the area is relative to that place.
    BucketButton(int x, int y, Image* up, Image* pressed, const Rect& clickArea);

    // Left and top edges inside, right and bottom outside.
    bool IsPointVisible(float x, float y) override;

    Rect mClickArea;
};
