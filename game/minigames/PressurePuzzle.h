#pragma once

// A row of valves and a gauge (type key "pressure-puzzle"): every open valve adds its pressure
// to a total, and each change hands the total to the needle (its variable "pressure", "%d")
// and runs the needle's "move" script. The target lives in that script, not here: it answers
// "needle-green", which solves the puzzle, or "needle-red", which pulls the lever and closes
// every open valve. The needle's answer to a closed row is its own business; content that
// signals "needle-red" at a total of 0 only pulls the lever again and again.
//
// Commands after the first, each naming its entity by "name" (the entity leaves the scene once
// read): "image" (a plain picture), "valve" ("light", "pressure", "on", "off"), "lever"
// ("cover", "on") and "needle" ("red", "green", "cover", "move"). Saved: one word per valve,
// 1 open; a shorter vector leaves the rest closed. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/PressureValve.h"

#include <string>
#include <vector>

class PressurePuzzle : public Minigame {
public:
    // Valves beyond this many are left out (a script is data, and each valve is a widget).
    static constexpr size_t kMaxValves = 64;
    // A valve's pressure is held within this, so no total can overflow.
    static constexpr int kMaxPressure = 1000000;

    explicit PressurePuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // A needle update asked for by a signal runs here, outside the needle's own script.
    void Update() override;
    using PassiveWidget::ButtonPress;
    // A valve's widget toggles it.
    void ButtonPress(int id) override;
    // "needle-red" and "needle-green", after the base's.
    void OnAnimationSignal(int id, const std::string& message) override;

    // The "mg_pressure" folder of assets.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    int GetTotalPressure() const { return mTotalPressure; }
    const std::vector<PressureValve>& GetValves() const { return mValves; }
    AnimationWidget* GetNeedle() const { return mNeedle.Get(); }
    AnimationWidget* GetLever() const { return mLever.Get(); }

private:
    void AddImage(SceneObject* object);
    void AddValve(SceneObject* object);
    void AddLever(SceneObject* object);
    void AddNeedle(SceneObject* object);
    // The picture of the entity named by "cover", over what came before it; the entity leaves.
    void AddCover();
    void Toggle(PressureValve& valve);
    void UpdateNeedle();

    std::vector<PressureValve> mValves;
    WeakWidget<AnimationWidget> mLever;
    std::string mLeverScript;
    WeakWidget<AnimationWidget> mNeedle;
    std::string mNeedleScript;
    WeakWidget<DynamicWidget> mRed;
    WeakWidget<DynamicWidget> mGreen;
    int mTotalPressure = 0;
    // A signal comes from inside the needle's script: running that script again from there
    // would restart it under its own feet, so the update waits for the next tick.
    bool mNeedleUpdatePending = false;
    bool mInSetup = false;
    bool mGreenDuringSetup = false;
};
