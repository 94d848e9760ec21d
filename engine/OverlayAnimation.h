#pragma once

#include "engine/AnimationWidget.h"

#include <string>

// A scripted widget over the whole screen, above everything else in its parent, that takes
// every mouse press while it runs and removes itself when its script ends. Pop-up intros and
// outros, the script word "overlay" and screen effects are overlays. Main thread only.
class OverlayAnimation : public AnimationWidget {
public:
    static constexpr int kOnTop = 1 << 30;

    explicit OverlayAnimation(const std::string& scriptName);

    bool IsPointVisible(float x, float y) override;
    bool Contains(int x, int y) override;
    // Anchoring to the screen: starts the script, then covers the screen exactly wherever
    // the parent lies; with a script that has nothing to run it goes at once.
    void AddedToManager(WidgetManager* manager) override;
    // What lay beneath is hovered again, since the widget that covered everything is gone.
    void RemovedFromManager(WidgetManager* manager) override;
};
