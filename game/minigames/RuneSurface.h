#pragma once

// The full-screen layer that carries a lifted rune: the rune follows the mouse inside the
// current minigame, and the next click anywhere puts it down: where the mouse is, when a place
// of its item lies there; else back on its home place. It draws nothing but keeps the dragging
// cursor. A DynamicWidget, so that the rune can hold it by a weak reference. Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

class Rune;

class RuneSurface : public DynamicWidget {
public:
    // The overlay layer, above every screen.
    static constexpr int kZOrder = 1 << 30;

    explicit RuneSurface(Rune* rune);

    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    // Covers the whole application.
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;

    Rune* GetRune() const { return mRune.Get(); }

private:
    // The rune down at once where it was lifted (the click found no minigame to ask).
    void PutBack(Rune* rune);

    WeakWidget<Rune> mRune;
    // The absolute place of the rune's parent when it was lifted.
    float mParentX = 0.0f;
    float mParentY = 0.0f;
};
