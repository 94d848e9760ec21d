#pragma once

// Action overlays as plain script overlays, without the game's words for them.

#include "engine/OverlayAnimation.h"
#include "game/scenes/ActionAnimationFactory.h"

#include <string>

class OverlayActionFactory : public ActionAnimationFactory {
public:
    AnimationWidget* CreateActionAnimation(const std::string& script) override {
        return new OverlayAnimation(script);
    }
};
