#pragma once

// A menu that is all script: the named script builds and drives it.

#include "engine/Menu.h"

#include <string>

class InterpreterMenu : public Menu {
public:
    explicit InterpreterMenu(const std::string& scriptName) : Menu(nullptr, false, false) {
        RunScriptNamed(scriptName);
    }
};
