#pragma once

// What --check-layout's rule "drawn-texts" looks at: the texts the game's code draws itself
// (a button's or a tab's label, the HUD's objective, the find list's countdown, an item's
// count, the options' labels), each line as the screen's draw puts it there, heard through the
// drawing context (TextListener) with the widget drawing it (WidgetDrawWatch). A line is found
// when its extent (its advance by the font's ascent and descent) leaves the screen, or leaves
// by more than 2 pixels the widget that draws it: its image where it has one, else its
// rectangle. A script's texts are pictures by the time the screen is drawn, and the text
// labels are LayoutCheck's: neither is found here. A line cut away by its clip, still moving
// or not seen (a transparent colour or widget) is not read. Each line is found once at one
// place. Main thread; a line another thread draws is not heard.

#include "graphics/TextListener.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

class GameApp;

class DrawnTexts : public TextListener {
public:
    // Listens from now on; Stop before the application goes.
    explicit DrawnTexts(GameApp* app);
    ~DrawnTexts() override;
    void Stop();

    void TextDrawn(const Line& line) override;
    // What was found since the last call.
    std::vector<std::string> TakeFindings();

private:
    GameApp* mApp; // not owned; null once stopped
    const std::thread::id mThread;
    std::set<std::string> mReported;
    std::vector<std::string> mFindings;
};
