#pragma once

// The entity names some puzzles fix instead of reading them from their script, in one list:
// the puzzles look these names up, and the content check of the game-data tool asks the
// minigame records and the effects for the same ones.

#include <span>

struct PuzzleEntity {
    const char* mType; // the minigame type word of the puzzle
    const char* mName;
    // A state the puzzle's own entity of that name must have (empty: any); only where mOwn.
    const char* mState;
    bool mOwn;     // an entity of the minigame's record
    bool mSetDone; // a name of the universe that game data must set to "done" for the puzzle to end
};

namespace PuzzleEntities {

// The keyhole the covers uncover, set "locked" when they are open.
inline constexpr PuzzleEntity kCellarKeyhole{"cellar-door", "mg_cellar_door_keyhole", "locked", true, false};
// Turned by the key in the keyhole; the door completes at its "done".
inline constexpr PuzzleEntity kCellarKey{"cellar-door", "mg_cellar_door_cellar_key", "", false, true};
inline constexpr PuzzleEntity kLockReset{"keyslider", "mg_lock_reset", "", true, false};
inline constexpr PuzzleEntity kLockKeyhole{"keyslider", "mg_lock_keyhole", "", true, false};

} // namespace PuzzleEntities

// Every entry above.
std::span<const PuzzleEntity> GetPuzzleEntities();

// The commands of a puzzle's script whose "name" is a label of their own (a note to play, a
// ring's name in the debug log) rather than one of the minigame's entities; every other
// command's "name" names an entity of the puzzle's record.
struct PuzzleLabelWord {
    const char* mType;
    const char* mWord;
};
std::span<const PuzzleLabelWord> GetPuzzleLabelWords();
