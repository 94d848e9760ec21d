#pragma once

// A row of oil lamps (type key "lantern-puzzle"): a click on a lamp turns it and its left and
// right neighbours over, lit or dark; the row is solved when every lamp is lit. While the mouse
// is over the minigame a scripted cursor ("cursor" of the first command) replaces the pointer.
//
// Commands after the first: "lantern" with "name" (the entity of the lit lamp: its place, its
// picture and the rectangle a click hits), "glow" (the entity of its glow) and "lit". Saved:
// one word per lamp, 1 lit. A row that starts all lit, scripted or saved, waits for a click that
// lights them all again. Main thread only.

#include "engine/AnimationWidget.h"
#include "game/minigames/Minigame.h"
#include "graphics/Rect.h"

#include <string>
#include <vector>

class LanternPuzzle : public Minigame {
public:
    // Lamps beyond this many are left out (a script is data, and each lamp is two widgets).
    static constexpr size_t kMaxLanterns = 64;
    // The lit picture's fade, in opacity per step.
    static constexpr float kFadeSpeed = 0.05f;

    struct Lantern {
        bool mLit = false;
        Rect mRect; // hit by a click, in the minigame's coordinates
        WeakWidget<AnimationWidget> mOverlay;
    };

    explicit LanternPuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    void MouseEnter() override;
    void MouseLeave() override;
    // The first lamp whose rectangle holds the point turns over with its neighbours.
    void MouseDownCount(int x, int y, int clickCount) override;
    // The application's cursor never draws a widget of a minigame that has gone.
    void RemovedFromManager(WidgetManager* manager) override;

    // "icon_large_lantern_lit", "darkwoods_lanternlight" and "lantern_click".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    const std::vector<Lantern>& GetLanterns() const { return mLanterns; }
    AnimationWidget* GetCursorWidget() const { return mCursor.Get(); }

    // The row after a click on lamp index: it and its neighbours that exist turn over.
    static void Toggle(std::vector<bool>& lit, size_t index);

private:
    void SetLit(size_t index, bool lit);
    void CheckSolved();
    void ClearCursor();

    std::string mCursorScript;
    WeakWidget<AnimationWidget> mCursor;
    std::vector<Lantern> mLanterns;
};
