#pragma once

// The conditions of "wait" and "expect" that read what a player reads (see RouteConditions):
//   text KEY        a text on the screen is the localized text of KEY, as the screen shows it:
//                   "[player]" as the player's name, and a format's conversions ("%d", "%s")
//                   standing for whatever values the game gave them (or left as they are);
//   text "WORDS"    the words stand in a text on the screen;
//   location NAME cleared / location NAME badge KIND
//                   a place of the open map, by its scene's name: the saved game counts it
//                   cleared, or it shows the badge of that kind, named as its legend reads
//                   (done, search, to-do, nothing).
// Texts are compared with every run of blanks and line breaks as one space, and without the
// blanks at their ends. Main thread.

#include <string>
#include <vector>

class GameApp;

std::string CheckText(const std::vector<std::string>& words);
bool TextShown(GameApp* app, const std::vector<std::string>& words, int updates);
std::string TextInstead(GameApp* app, const std::vector<std::string>& words);

std::string CheckLocation(const std::vector<std::string>& words);
bool LocationIs(GameApp* app, const std::vector<std::string>& words, int updates);
std::string LocationInstead(GameApp* app, const std::vector<std::string>& words);

// The texts a player can read on the screen now, in the game's 8-bit code page, the topmost
// first, each once: the texts the scripts drew, the text labels and number widgets, the
// buttons' labels, the find list's countdown and the HUD panel's objective.
std::vector<std::string> ScreenTexts(GameApp* app);
