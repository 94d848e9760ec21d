#pragma once

// The cellar door (type key "cellar-door"): the keyhole hides behind sliding covers. The player
// drags each cover sideways along its rail; let go close enough to its open end ("lock-area"
// pixels, strictly), it snaps open and stays. Once every cover is open, the keyhole object
// "mg_cellar_door_keyhole" takes the state "locked", whose entity data takes the key; the puzzle
// is solved once the entity "mg_cellar_door_cellar_key" reads "done", which only the data
// writes. A cover of lock 0 never moves and counts as open. Never skipped.
//
// Commands after the first (which carries "lock-area"): "slider" ("name" of an object, "lock":
// the travel in pixels, negative to the left) and "frame" ("name": a picture drawn above the
// covers that takes no input). A command naming no object adds nothing. The saved words are the
// covers' x, kept at every release. Main thread only.

#include "game/minigames/Minigame.h"

#include <string>
#include <vector>

class DraggableWidget;
class PassiveWidget;

class CellarDoor : public Minigame {
public:
    // The farthest a cover travels: a travel beyond it is cut to it.
    static constexpr int kMaxTravel = 100000;

    using ButtonListener::ButtonPress;

    explicit CellarDoor(const MinigameSceneRecord& definition);

    void Setup() override;
    // Then the solve, once the key has been turned.
    void RefreshState() override;
    bool IsSkippable() override;
    void ButtonPress(int id) override;
    void ButtonDownTick(int id) override;
    void ButtonDepress(int id) override;

    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // Whether a cover let go at x snaps open: strictly nearer its open end than the area.
    static bool SnapsOpen(int x, int startX, int lock, int lockArea);

    struct Cover {
        int lock = 0;
        int startX = 0;
        DraggableWidget* widget = nullptr; // a child of the minigame, which owns it
    };
    const std::vector<Cover>& GetCovers() const { return mCovers; }
    PassiveWidget* GetFrame() const { return mFrame; }
    int GetLockArea() const { return mLockArea; }

protected:
    // Every sound of the door goes through here.
    virtual void PlaySound(const std::string& name);

private:
    // The cover at x: open (snapped, disabled) or where it was let go; its word follows.
    void Release(size_t cover, int x);
    int FindCover(int id) const;
    bool IsKeyTurned();

    int mLockArea = 1;
    std::vector<Cover> mCovers;
    PassiveWidget* mFrame = nullptr; // a child of the minigame, which owns it
    float mDragStartX = 0;
    bool mSlideSoundDue = false; // the press has not played the slide yet
};
