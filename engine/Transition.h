#pragma once

// The switch from one screen to the next: a picture of the old screen, known to the script
// as "screenshot", over the new one (z-order 1, above menus of z-order 0), which the named
// script animates away; the transition goes when the script ends, and at once when the
// script is empty or missing. Main thread only.

#include "engine/Menu.h"

#include <string>

class Transition : public Menu {
public:
    // render: the widget tree drawn into the picture; else a copy of the draw buffer. The
    // menu, when given, is shown at once; whoever makes the transition shows it after.
    Transition(const std::string& scriptName, Menu* menu, bool render);

    void OnScriptFinished() override;
    void OnEmptyScript() override;
    void AddedToManager(WidgetManager* manager) override;

private:
    bool mEmpty = false; // the script had no commands
};
