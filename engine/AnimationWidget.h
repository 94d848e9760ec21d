#pragma once

// The scripted widget the engine and the game build on: menus, overlays, scenes and
// minigames are AnimationWidgets. It stands at (x, y), its script knows it as "self", and it
// removes itself when its script ends if asked to (mRemoveWhenFinished). Main thread only.

#include "engine/Animation.h"

#include <string>

class AnimationWidget : public Animation<DynamicWidget, void*, void*, void*> {
public:
    AnimationWidget(const std::string& scriptName, int x, int y, int value);

    void OnScriptFinished() override;

    int mValue; // the host's number for the script
};
