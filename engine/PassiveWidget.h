#pragma once

#include "engine/AnimationListener.h"
#include "framework/ButtonListener.h"
#include "framework/Widget.h"

class Image;

// A widget that shows cel 0 of one image and can hear the buttons and the script hosts of
// its animated children (every listener operation does nothing here). Its size is the image's
// cel size. Main thread only once in a tree.
class PassiveWidget : public Widget, public ButtonListener, public AnimationListener {
public:
    // Not mouse-visible unless asked: the hit test passes through to what lies beneath.
    PassiveWidget(int x, int y, Image* image, bool mouseVisible);

    void Draw(Graphics* g) override;

    Image* mImage = nullptr; // not owned, unless DynamicWidget::mOwnsImage says so
};
