#pragma once

// Rune stones dropped from the inventory onto the places of a board (type key "rune-puzzle"):
// one hidden Rune per place and stone ("rune" commands: "name", the entity it takes the place
// and picture of; "item", the stone; "correct"). Dropping a stone shows its rune at the place
// under the point; a place that showed another stone gives that one back into the player's
// hand (a RuneSurface carries it), and a shown rune can be picked up with a press. Solved when
// every correct rune shows; once as many runes show as there are correct ones, and not all
// right, the HUD offers the skip.
//
// Saved: one word per rune, 1 shown (a carried rune counts as shown where it was lifted from,
// as its stone is no longer in the inventory); a shorter vector leaves
// the rest hidden. A board that comes back solved, or that needs no rune at all, is solved at
// once. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/Rune.h"

#include <string>
#include <vector>

class RunePuzzle : public Minigame {
public:
    // Runes beyond this many are left out (a script is data, and each rune is a widget).
    static constexpr size_t kMaxRunes = 128;

    explicit RunePuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // While playing, once as many runes show as the board needs.
    bool IsSkippable() override;
    // (x, y) in the minigame's own coordinates; true when a rune was placed.
    bool UseItem(const std::string& item, int x, int y) override;

    // "rune_grab", "rune_place" and "rune_place_final".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // The runes that are still the puzzle's, in script order.
    std::vector<Rune*> GetRunes() const;
    int GetRequired() const { return mRequired; }
    int GetPlaced() const { return mPlaced; }
    int GetCorrectPlaced() const { return mCorrectPlaced; }
    bool IsSkipOffered() const { return mSkipOffered; }

private:
    void Evaluate();

    std::vector<WeakWidget<Rune>> mRunes;
    int mRequired = 0;
    int mPlaced = 0;
    int mCorrectPlaced = 0;
    bool mSkipOffered = false;
    bool mSolved = false;
};
