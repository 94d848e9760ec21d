#pragma once

// The kinds of screen a route waits for and reports ("wait screen title"): one table, asked
// in order, so a screen shown over another comes before it. A kind the game has no class for
// yet is not in the table, and a route that names it does not read. Main thread.

#include <string>
#include <vector>

class GameApp;

struct ScreenKind {
    const char* mName;
    bool (*mShowing)(GameApp* app);
};

const std::vector<ScreenKind>& ScreenKinds();
const ScreenKind* FindScreenKind(const std::string& name);
// The names, for messages: "logo, splash, title".
std::string ScreenKindNames();

// What the game shows now: the first kind that holds, or "none".
std::string CurrentScreenKind(GameApp* app);
// The screen's widget, to tell one screen from the next; compared, never used.
const void* CurrentScreen(GameApp* app);
// The scene the game shows, empty when none.
std::string CurrentSceneName(GameApp* app);
