#pragma once

// A puzzle piece the player drags with the mouse: it follows the pointer while its minigame
// lets it (draggable), kept inside a clamp rectangle of its parent's coordinates, and tells its
// button listener when it is let go; the minigame decides what a release means.

#include "framework/Icon.h"

class DraggableWidget : public Icon {
public:
    using Widget::MouseUp;

    // The clamp's height starts unset: on entering the tree the clamp becomes the current
    // minigame's area (the screen's without one), less the piece's own size.
    DraggableWidget(float x, float y, Image* image, int cel);

    void AddedToManager(WidgetManager* manager) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    // The two-point release says nothing: the four-point one above does.
    void MouseUp(int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    bool mDraggable = false;
    // The piece's position stays in x in [left, left + width - 1], y in [top, top + height - 1].
    int mClampLeft = 0;
    int mClampTop = 0;
    int mClampWidth = 0;
    int mClampHeight = -1; // below 0: not set yet
    // Minus the local point of the last press, so the grabbed point stays under the mouse.
    int mGrabX = 0;
    int mGrabY = 0;
};
