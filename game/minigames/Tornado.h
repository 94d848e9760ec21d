#pragma once

// The tornado (type key "tornado"): a house in a storm, and three waves of objects flying past
// it. Wave n is laid out by the hidden-object scene-instance "mg_tornado_wave<n>": the objects
// of its picture whose value there is 2 are to be caught, those of value 1 are decoys. A click
// catches an object to be caught; a decoy crashes into the house, which shakes while Wren says
// one of three lines in turn. A countdown in the HUD panel shows how many are still to be
// caught; when the last caught object has gone, the wave ends: what still flies vanishes and
// the next wave comes. After the third the house falls, and when it has ("house-gone") the
// minigame completes, leaves, and the in-game host loads the scene "next-scene" names. It
// leaves at once, so it shows no next minigame.
//
// The first command: "next-scene" and "waves" (kept; there are always three). The entities
// "mg_tornado_house" (its place and picture become the house) and
// "mg_tornado_cloud_parallax_top" (kept above every wave). Signals: "crash-item", "got-item",
// "removed-item" (the object's end of its catch), "item-gone" (its end of vanishing) and
// "house-gone".
//
// Progress: the wave, then one word per object of the wave's picture in its order, 1 while it
// may still fly in, 0 once it was caught or crashed; a wave entered again with its words back
// brings only the 1-objects, floating. A saved wave beyond the third lets the house fall at
// once, one below the first starts the first, and a wave without its scene-instance is empty.
// A wave with nothing to catch, or that ends with nothing left to vanish, moves on at once.
// Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/TornadoObject.h"

#include <string>
#include <vector>

class HudCountdownList;
struct HiddenObjectInstance;

class Tornado : public Minigame {
public:
    static constexpr int kWaves = 3;
    static constexpr int kLines = 3;
    static constexpr int kLineZOrder = 1 << 20;

    explicit Tornado(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // The base's, then it leaves and the next scene loads.
    void FinishMinigame() override;
    bool LeavesForScene() const override { return true; }
    // The HUD's usual layout comes back.
    void RemovedFromManager(WidgetManager* manager) override;
    void OnAnimationDone(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;
    void OnWidgetRemoved(int id) override;

    // Everything in the folder "mg_tornado".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    int GetWave() const { return mWave; }
    int GetWaveCount() const { return mWaveCount; }
    const std::string& GetNextScene() const { return mNextScene; }
    int GetCatchRemaining() const { return mCatchRemaining; }
    int GetObjectsRemaining() const { return mObjectsRemaining; }
    int GetLineCounter() const { return mLineCounter; }
    bool IsWaveEnding() const { return mEnding; }
    // The objects of the wave still flying, in the order the puzzle keeps them.
    std::vector<TornadoObject*> GetObjects() const;
    HudCountdownList* GetFindList() const { return mFindList; }
    AnimationWidget* GetHouse() const { return mHouse.Get(); }
    AnimationWidget* GetLine() const { return mLine.Get(); }

private:
    void StartWave();
    // What flies vanishes; the object whose catch ended the wave (if any) finishes its own.
    void EndWave(const TornadoObject* last = nullptr);
    // After a wave has ended: the next, or after the last the house falls.
    void NextWave();
    void FallHouse();
    void ShowLine(const std::string& text);
    TornadoObject* Listed(int id) const;
    void ClearWord(const TornadoObject& object);
    void TakeCrash(TornadoObject* object);
    void TakeGot(TornadoObject& object);
    void TakeRemoved(TornadoObject& object);
    void TakeGone(TornadoObject& object);

    std::string mNextScene;
    int mWave = 1;
    int mWaveCount = 0;
    int mCatchRemaining = 0;
    int mLineCounter = 0;
    int mObjectsRemaining = 0;
    bool mEnding = false;
    bool mFallen = false;
    bool mLeaving = false;
    WeakWidget<AnimationWidget> mLine;
    WeakWidget<AnimationWidget> mHouse;
    std::vector<WeakWidget<TornadoObject>> mObjects;
    HudCountdownList* mFindList = nullptr; // watched: forgotten when it leaves its parent
};
