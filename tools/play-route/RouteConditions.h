#pragma once

// What "wait" and "expect" ask of the game ("wait screen title", "wait button play",
// "wait updates 50"): one table of conditions, each with the words it takes, the check of
// those words when the route is read, the test against the live game and what a report
// says the game shows instead. A condition the game has no class for yet is not in the
// table, and a route that names it does not read. Main thread.

#include <string>
#include <vector>

class GameApp;

// The mWords of a condition whose number of words varies: its check takes all the words after
// its name and says what it lacks.
constexpr int kSomeWords = -1;

struct RouteCondition {
    const char* mName;
    int mWords;     // how many words follow its name, or kSomeWords
    bool mWaitOnly; // no "expect" of it
    // Empty when the words are fine, else what was expected.
    std::string (*mCheck)(const std::vector<std::string>& words);
    // updates: how many updates the step has waited.
    bool (*mHolds)(GameApp* app, const std::vector<std::string>& words, int updates);
    // What the game shows instead, for a report: "the screen is title".
    std::string (*mInstead)(GameApp* app, const std::vector<std::string>& words);
    // It says itself how long it waits: only the real-time limit bounds it, not the count
    // of updates every other wait has.
    bool mOwnLength;
};

const std::vector<RouteCondition>& RouteConditions();
const RouteCondition* FindRouteCondition(const std::string& name);
std::string RouteConditionNames();
