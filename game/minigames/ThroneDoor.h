#pragma once

// The last door (type key "throne-door"): a door with an eye, turning rings and jewel
// settings. The player first sets the gems ("gem_" + the setting's colour) from the
// inventory; when every correct setting holds its gem the doors run their "open" script (the
// eye opens) and the rings turn: a left click a sixth back, a right click a sixth on. When
// every ring stands at 0 and has stopped, the jewels glow, a sound plays once and the doors
// run their "close" script; the door's "eye-closed" solves the minigame. Before the gems are
// all in, a ring click shows the ring's tooltip instead. A gem of another colour dropped on a
// filled setting gives that setting's gem back to the inventory.
//
// Script: the first command carries the base's attributes; every further command names an
// entity ("name") and is one of "image", "ring" ("sound", "tooltip", "jewels"), "jewel"
// ("correct", "color", "sound"), "glow" ("color") and "door" ("open", "close"). The door's
// entity stays in the minigame; every other command's entity is replaced by the widget it
// builds (other words just take their entity away).
//
// Progress: one word per ring (its position 0..5), then one per jewel (1 set). Main thread
// only.

#include "game/minigames/Minigame.h"

#include <string>
#include <vector>

class AnimationWidget;
class DynamicWidget;

struct ThroneRing {
    int mPosition = 0; // 0..5, sixths of a turn
    bool mCarriesJewels = false;
    std::string mTooltip;
    WeakWidget<AnimationWidget> mWidget;
};

struct ThroneJewel {
    bool mPlaced = false;
    bool mGlowing = false;
    bool mCorrect = false;
    int mSoundId = -1; // -1 unless correct
    std::string mColor;
    WeakWidget<AnimationWidget> mWidget;
    WeakWidget<AnimationWidget> mGlow; // may be absent
};

struct ThroneDoorPart {
    std::string mOpenScript;
    std::string mCloseScript;
    WeakWidget<AnimationWidget> mVisual; // the entity's widget, which stays the entity's
};

class ThroneDoor : public Minigame {
public:
    static constexpr int kRingPositions = 6;

    explicit ThroneDoor(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // Only while every correct setting holds its gem.
    bool IsSkippable() override;
    // A gem dropped at (x, y) of the minigame's own coordinates; true when it was set. A gem that
    // only hands a set one back is not taken, so the inventory keeps it.
    bool UseItem(const std::string& item, int x, int y) override;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    // Adds the "mg_throne_door" asset folder.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    const std::vector<ThroneRing>& GetRings() const { return mRings; }
    const std::vector<ThroneJewel>& GetJewels() const { return mJewels; }
    int GetMissing() const { return mMissing; }
    bool AreRingsActive() const { return mRingsActive; }
    bool IsEyeOpen() const { return mEyeOpen; }

private:
    void AddRing(DynamicWidget& visual, const std::string& name);
    void AddJewel(DynamicWidget& visual, const std::string& name);
    void AddGlow(DynamicWidget& visual);
    // Every setting filled: the skip is offered, the rings turn and the doors open.
    void AllJewelsIn();
    void Evaluate();
    void RunDoors(bool open);
    // The ring's angle shows its position at once.
    static void ShowRingPosition(ThroneRing& ring);
    void GiveBack(ThroneJewel& jewel);

    bool mEyeOpen = false;
    bool mRingsActive = false;
    int mMissing = -1;
    int mJewelRing = -1;
    bool mDoorSoundPlayed = false;
    std::vector<ThroneRing> mRings;
    std::vector<ThroneJewel> mJewels;
    std::vector<ThroneDoorPart> mDoors;
};
