#pragma once

// The marble board (type key "marble-puzzle"): marbles sit in slots that lie on rings, and rings
// may share slots. A press on a ring's button turns that ring one step (by the negation of the
// widget manager's last pressed button: a left click moves every marble of the ring one place
// towards the start of the ring's list), the ring's spinner turning with it. Each slot names the
// image its marble should have; a marble in such a slot shows its second frame. Solved when every
// slot holds a marble of its image, as the spinner's turn ends ("spinner-rotated").
//
// Commands after the first: "marble" ("name" of the marble's object, "goal" the image that
// belongs in its slot), "ring" ("name", the objects "spinner" and "button"; a later "ring" of
// the same name starts its list afresh) and "slot" ("ring", "marble": a 1-based slot number).
// Slot numbers outside the slots are dropped, a ring without slots takes no press, and a ring
// whose spinner or button is missing is not built. The saved words are, by slot, the index of
// its marble's image among the goals in order of first appearance, or -1. Main thread only.

#include "game/minigames/Minigame.h"

#include <map>
#include <string>
#include <vector>

class MarblePuzzle : public Minigame {
public:
    using ButtonListener::ButtonPress;

    struct Marble {
        WeakWidget<AnimationWidget> widget;
        std::string image; // the asset name of its picture
    };
    struct Slot {
        float x = 0, y = 0;
        std::string goal;
        Marble marble;
    };
    struct Ring {
        WeakWidget<AnimationWidget> button;
        WeakWidget<AnimationWidget> spinner;
        std::vector<int> slots; // in ring order
    };

    explicit MarblePuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // A ring's button.
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // Every slot holds a marble of its goal.
    bool AllCorrect() const;
    bool IsSpinning() const { return mSpinning; }
    const std::vector<Slot>& GetSlots() const { return mSlots; }
    const std::map<std::string, Ring>& GetRings() const { return mRings; }
    const std::vector<std::string>& GetGoals() const { return mGoals; }

protected:
    virtual void PlaySound(const std::string& name);

private:
    // The ring turned by n places; the marbles are in their new slots before they slide.
    void TurnRing(Ring& ring, int n);
    void UpdateFrames();
    void Restore();

    std::vector<Slot> mSlots;
    std::map<std::string, Ring> mRings;
    std::vector<std::string> mGoals;
    bool mSpinning = false;
};
