#pragma once

// The keeper's combination (type key "monkey-code"): a panel of N buttons to be pressed in the
// order the script lists. Each correct release lights the next step's indicator; a wrong one
// puts every lit indicator out again, from the last down, and shows the error animation with
// the mouse off until it signals "error-done", after which the code starts again from its
// first step. The last correct release turns the skip off and shows the completion animation
// with the mouse off; its "finish" is the solve. Nothing is kept: every entry starts at the
// first step.
//
// The first command's "buttons" is N; every further command, whatever its word, adds one step
// from its "index" (1-based; a button outside 1 to N is dropped, with a log line). The buttons
// are the objects "mg_monkey_code_button_1" to N (the pressed look is the image named after
// the object's image with "_pressed"), the indicators "mg_monkey_code_glow_1" to K; a missing
// one keeps its number as a placeholder that does nothing. Main thread only.

#include "engine/Assets.h"
#include "game/minigames/Minigame.h"

#include <string>
#include <vector>

class MonkeyCode : public Minigame {
public:
    explicit MonkeyCode(const MinigameSceneRecord& definition);

    void Setup() override;
    void ButtonDepress(int id) override;
    // "error-done" gives the mouse back, "finish" is the solve.
    void OnAnimationSignal(int id, const std::string& message) override;

    // The assets whose files lie under a path holding "monkey_code".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // The button numbers (0-based) to press in order.
    const std::vector<int>& GetCode() const { return mCode; }
    int GetCount() const { return mCount; }
    // The button widget of a number; null for a placeholder or a number outside.
    ButtonWidget* GetButton(int index) const;
    // The indicator of a step; null for a placeholder or once it is gone.
    AnimationWidget* GetIndicator(int step) const;

private:
    // A panel animation ("mg_monkey_code_error", "mg_monkey_code_complete") over the minigame,
    // with the application's mouse off until its signal.
    void ShowBlockingAnimation(const std::string& script);
    void RunIndicator(int step, const std::string& script);

    std::vector<ButtonWidget*> mButtons; // by number, null for a placeholder; the minigame's children
    std::vector<int> mCode;
    std::vector<WeakWidget<AnimationWidget>> mIndicators; // by step
    int mCount = 0;
};
