#pragma once

// One bell of the note puzzle: the note it plays, the pictures of that note on the staff (lit
// when played, dark before) and its button (a child of the puzzle, which watches it; none when
// the bell's entity is missing, and the bell keeps its row and its sounds' numbers).

#include <string>

class ButtonWidget;

struct NoteKey {
    std::string mNote;
    std::string mOn;
    std::string mOff;
    ButtonWidget* mButton = nullptr;
};
