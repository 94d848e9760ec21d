#pragma once

// A row of rolling dials (type key "dial-puzzle"), each showing one position of its strip
// through a window: a left click rolls a dial one position forward, a right click one back,
// wrapping round; when every dial shows its goal once a roll has played, the minigame is solved.
//
// Each "dial" command names a scene object whose picture is the strip, standing where it shows
// position 1 through the window, and whose rectangle is that window (a trigger-flagged state's
// points). The strip's positions lie side by side, each strip width / digits wide; two copies
// of the strip, one strip width to either side, show the wrapped neighbours. All three are
// clipped to the window and hit by their rectangle. A roll runs "mg_dial_scroll" on each strip
// with "new-x", and each "dial-scrolled" it signals checks the goals.
//
// The saved board is one word per dial: the position it shows. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/PuzzleScripts.h"

#include <string>
#include <vector>

class DialPuzzle : public Minigame {
public:
    static constexpr const char* kScrollScript = PuzzleScripts::kDialScroll.mScript;

    struct Dial {
        int value = 1; // 1..digits
        int goal = 0;
        int digits = 1;
        int baseX = 0; // where the centre strip shows position 1
        WeakWidget<AnimationWidget> centre;
        WeakWidget<AnimationWidget> right;
        WeakWidget<AnimationWidget> left;
    };

    using Minigame::ButtonPress;

    explicit DialPuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    // Shows position v at once: above digits reads as 1, 0 and below as digits.
    void SetValue(Dial& dial, int value);
    // Rolls by step (+1, -1 or 0): the value changes now, the strips follow.
    void Roll(Dial& dial, int step);
    bool AllDialsAtGoals() const;

    const std::vector<Dial>& GetDials() const { return mDials; }

    // The scroll script's assets.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

private:
    // The strips where the value shows it.
    void PlaceStrips(Dial& dial, int centreX);

    std::vector<Dial> mDials;
};
