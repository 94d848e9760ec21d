#pragma once

// Reads the game's localized texts: "localization.xml" under "properties/", then the loose
// "localization-extras.xml" next to the program (the working folder), whose entries replace
// those of the same key. Runs on the loading thread (not in screen-saver mode), and again on
// the main thread when a typed code reloads the texts.

#include "engine/Localization.h"

class MyLocalization : public Localization {
public:
    MyLocalization();
};
