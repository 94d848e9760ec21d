#pragma once

// The localized texts the game's code shows by a name of its own, with the values it formats
// them with, in one list: the code reads them by these names, and the content check of the
// game-data tool asks the localized texts for the same ones and tries each format with
// values of those kinds, as FormatChecked will.

#include <span>

struct GameText {
    const char* mKey;
    // One letter per value the code formats the text with, in order: 'd' an integer, 's' a text.
    const char* mValues;
};

namespace GameTexts {

inline constexpr GameText kDeleteTitle{"delete_title", ""};
inline constexpr GameText kDeleteText{"delete_text", "s"}; // the profile's name
inline constexpr GameText kSkipTitle{"skip_title", ""};
inline constexpr GameText kSkipText{"skip_text", ""};
inline constexpr GameText kElapsedTime{"elapsed_time", "dd"}; // hours, minutes
inline constexpr GameText kEnterName{"enter_name", ""};
inline constexpr GameText kNoProfile{"no_profile", ""};
inline constexpr GameText kObjective{"objective", ""};
inline constexpr GameText kInventory{"inventory", ""};
inline constexpr GameText kGenericMinigameHint{"generic_minigame_hint", ""};
// A counting find list's text (a hidden-object instance's "find-text"): the count left.
inline constexpr const char* kFindTextValues = "d";

} // namespace GameTexts

// Every text above with a fixed key.
std::span<const GameText> GetGameTexts();
