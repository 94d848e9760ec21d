#pragma once

// One place of the rune board for one rune stone: hidden until the stone of its item is
// dropped on it, then shown; a shown rune is picked up again by a press (a RuneSurface carries
// it until the next click). Its pixels are its place, shown or not. Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class RuneSurface;

class Rune : public DynamicWidget {
public:
    Rune(int x, int y, Image* image);

    // The dragging cursor over it; the pointer again as it leaves, unless it is carried.
    void MouseEnter() override;
    void MouseLeave() override;
    // A shown rune is picked up, with the sound "rune_grab".
    void MouseDownCount(int x, int y, int clickCount) override;
    // Its surface goes with it: nothing may carry a rune that is gone.
    void RemovedFromManager(WidgetManager* manager) override;

    // Picked up: no longer placed, carried by a new surface over the whole application, and the
    // press that picked it up is ended so that the next click lands on the surface.
    void Lift();

    RuneSurface* GetSurface() const;

    std::string mItem; // the inventory item that belongs here
    bool mCorrect = false;
    bool mPlaced = false;
    bool mLifted = false;
    // Where it was when it was picked up.
    float mHomeX = 0.0f;
    float mHomeY = 0.0f;

private:
    WeakWidget<RuneSurface> mSurface;
};
