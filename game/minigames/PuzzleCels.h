#pragma once

// The cels (animation frames) the puzzles show of their pictures, in one list: the puzzles set
// these frames, and the content check of the game-data tool asks assets.xml whether each picture
// the data gives a puzzle has them, so the two cannot drift apart. A cel the picture lacks draws
// nothing (the bucket, which clamps, shows its last cel instead: the wrong number).

#include <span>

struct ScriptCommand;

struct PuzzleCel {
    const char* mType; // the minigame type word of the puzzle
    // Where the minigame's own script names the picture: the command word (empty: its first
    // command) and the attribute.
    const char* mWord;
    const char* mAttribute;
    // The attribute names an image of assets.xml; else an object of the minigame's record, whose
    // state's image the puzzle takes.
    bool mNamesImage;
    int mLastCel; // the highest cel the puzzle shows
    // When set, the command's number there is the highest cel instead (the bucket's capacity).
    const char* mLastCelAttribute;
    // When set, only the commands it passes show the cels; the others show cel 0 alone.
    bool (*mShows)(const ScriptCommand& command);
};

namespace PuzzleCels {

// "circuitboard": the glow strip holds two cels per circuit colour, the one across (lighting a
// left or right side) before the one along (an up or down side).
inline constexpr int kCircuitColours = 3;
inline constexpr int kGlowsPerColour = 2;
inline constexpr int kGlowAcross = 0;
inline constexpr int kGlowAlong = 1;
inline constexpr int kLastGlow = kGlowsPerColour * (kCircuitColours - 1) + kGlowAlong;
inline constexpr PuzzleCel kCircuitGlows{"circuitboard", "", "glows", true, kLastGlow, "", nullptr};
// A lamp: lit (a start lamp, or an end lamp its circuit reaches) or dark; a start lamp is never dark.
inline constexpr int kLampLit = 0;
inline constexpr int kLampDark = 1;
bool IsEndLamp(const ScriptCommand& command);
inline constexpr PuzzleCel kCircuitLamp{"circuitboard", "light", "name", false, kLampDark, "", IsEndLamp};

// "light-puzzle": every light shows the template's picture.
inline constexpr int kLightOn = 0;
inline constexpr int kLightOff = 1;
inline constexpr PuzzleCel kLight{"light-puzzle", "", "light", false, kLightOff, "", nullptr};

// "marble-puzzle": a marble away from a slot of its image, and in one.
inline constexpr int kMarbleAway = 0;
inline constexpr int kMarbleHome = 1;
inline constexpr PuzzleCel kMarble{"marble-puzzle", "marble", "name", false, kMarbleHome, "", nullptr};

// "network-puzzle": a node.
inline constexpr int kNodePlain = 0;
inline constexpr int kNodeCurrent = 1;
inline constexpr int kNodeReachable = 2;
inline constexpr int kNodeWrong = 3; // clicked across a link already walked
inline constexpr PuzzleCel kNetworkNode{"network-puzzle", "node", "name", false, kNodeWrong, "", nullptr};

// "rune-puzzle": the stone, then the stone alight once the board is solved; only the correct
// runes light up.
inline constexpr int kRuneLit = 1;
bool IsCorrectRune(const ScriptCommand& command);
inline constexpr PuzzleCel kRune{"rune-puzzle", "rune", "name", false, kRuneLit, "", IsCorrectRune};

// "block-puzzle": an orb off its goal, and on it.
inline constexpr int kOrbOffGoal = 0;
inline constexpr int kOrbOnGoal = 1;
inline constexpr PuzzleCel kOrb{"block-puzzle", "orb", "name", false, kOrbOnGoal, "", nullptr};

// "bucket-puzzle": the glow, and the numbers with one cel per fill from 0 to the capacity. A
// bucket of no capacity is not built.
inline constexpr int kBucketGlowNormal = 0;
inline constexpr int kBucketGlowAtGoal = 1;
inline constexpr int kBucketGlowSelected = 2;
bool IsBuiltBucket(const ScriptCommand& command);
inline constexpr PuzzleCel kBucketGlow{"bucket-puzzle",     "bucket", "glow",       false,
                                       kBucketGlowSelected, "",       IsBuiltBucket};
inline constexpr PuzzleCel kBucketNumbers{"bucket-puzzle", "bucket",     "numbers", false, 0,
                                          "capacity",      IsBuiltBucket};

} // namespace PuzzleCels

// Every entry above.
std::span<const PuzzleCel> GetPuzzleCels();
