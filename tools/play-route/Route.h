#pragma once

// A route: the steps a player takes through the game, one a line of a plain-text file (see
// the README). Reading it checks every step against what the route player knows (its words,
// the kinds of screens, targets and conditions, key names), so a route that reads is one the
// player can play.

#include <string>
#include <vector>

// What a click or a drag goes for: a target of a kind found by name, or a game point.
struct RouteTarget {
    std::string mKind; // a target kind, or "at"
    std::string mName;
    int mX = 0; // for "at"
    int mY = 0;

    bool IsPoint() const { return mKind == "at"; }
};

struct RouteStep {
    // kResume is the route player's own, never read from a route: the universe the game loaded
    // must be the save the step names (mArguments: the slot and Universe::ToXml's text).
    enum class Word {
        kChapter,
        kClick,
        kDrag,
        kTurn,
        kType,
        kKey,
        kWait,
        kExpect,
        kShot,
        kRestart,
        kQuit,
        kResume
    };

    Word mWord = Word::kChapter;
    int mLine = 0;
    std::string mText;    // the line as written, without surrounding blanks
    std::string mChapter; // the chapter the step is in; empty before the first
    // chapter: its name and the scene it starts in (may be empty); shot: the picture's name;
    // turn: the piece's name, or "all".
    std::string mName;
    std::string mScene;
    RouteTarget mTarget; // click, drag
    RouteTarget mOnto;   // drag
    std::string mTyped;  // type: 8-bit text
    int mKey = 0;        // key: a virtual-key code
    // wait and expect: the condition's kind and its words; click: what ends its clicks, when
    // it clicks until something holds (empty: one click).
    std::string mCondition;
    std::vector<std::string> mArguments;
};

class Route {
public:
    // Files larger than this, or with a longer line, are not routes.
    static constexpr size_t kMaxBytes = 4u << 20;
    static constexpr size_t kMaxLineBytes = 4096;

    // False with "PATH:LINE: what was expected" (or "PATH: ...") in error.
    bool Load(const std::string& path, std::string* error);
    // The same for a route's text; the message begins with the line number.
    bool Parse(const std::string& text, std::string* error);

    // The index of the chapter's own step, or -1.
    int FindChapter(const std::string& name) const;

    std::vector<RouteStep> mSteps;
};
