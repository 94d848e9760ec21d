#pragma once

// The library scripts the puzzles run and the animation signals they wait for from them, in
// one list. The puzzles run and compare these names, and the content check of the game-data
// tool asks the script library for the same ones, so the two cannot drift apart: a script a
// puzzle waits on that never sends its signal leaves the puzzle stuck.

#include <span>

struct PuzzleScript {
    const char* mType;   // the minigame type word of the puzzle that runs it
    const char* mScript; // the script's name; empty when a command of the minigame names it
    // Where the minigame's own script names it: the command word (empty: its first command)
    // and the attribute. Only set when mScript is empty.
    const char* mWord;
    const char* mAttribute;
    const char* mSignal; // what the puzzle waits for from it; empty: nothing
};

namespace PuzzleScripts {

inline constexpr PuzzleScript kBucketFill{"bucket-puzzle", "bucket_energy_transfer", "", "",
                                          "energy-transfered"};
inline constexpr PuzzleScript kCircuitTileRotate{"circuitboard", "mg_circuitboard_tile_rotate", "", "",
                                                 "tile-rotated"};
inline constexpr PuzzleScript kDialScroll{"dial-puzzle", "mg_dial_scroll", "", "", "dial-scrolled"};
inline constexpr PuzzleScript kTileRotate{"tile-puzzle", "mg_tilepuzzle_tile_rotate", "", "", "tile-rotated"};
inline constexpr PuzzleScript kKeySliderFinish{"keyslider", "mg_keyslider_finish", "", "",
                                               "keyslider_finished"};
inline constexpr PuzzleScript kSpinnerRotate{"marble-puzzle", "mg_spinner_rotate", "", "", "spinner-rotated"};
inline constexpr PuzzleScript kRingRotate{"throne-door", "mg_ring_rotate", "", "", "ring-rotated"};
inline constexpr PuzzleScript kDoorOpen{"throne-door", "", "door", "open", "eye-opened"};
inline constexpr PuzzleScript kDoorClose{"throne-door", "", "door", "close", "eye-closed"};
inline constexpr PuzzleScript kCodeError{"monkey-code", "mg_monkey_code_error", "", "", "error-done"};
inline constexpr PuzzleScript kCodeComplete{"monkey-code", "mg_monkey_code_complete", "", "", "finish"};
inline constexpr PuzzleScript kMapSolved{"map-puzzle", "", "", "solved", "finish"};
inline constexpr PuzzleScript kNodeReset{"network-puzzle", "", "node", "animation", "node-reset"};
inline constexpr PuzzleScript kNoteOn{"note-puzzle", "", "", "on", "note-played"};
inline constexpr PuzzleScript kNeedleMove{"pressure-puzzle", "", "needle", "move", "needle-green"};
inline constexpr const char* kNeedleRed = "needle-red";
// Any puzzle with a next minigame: the cross-fade into it.
inline constexpr PuzzleScript kCrossfade{"", "minigame_crossfade", "", "", "loaded"};

} // namespace PuzzleScripts

// Every entry above.
std::span<const PuzzleScript> GetPuzzleScripts();
