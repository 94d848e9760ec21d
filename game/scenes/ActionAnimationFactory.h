#pragma once

// Where a scene action of type 7 gets its script overlay (ActionAnimation): the overlay class
// installs a factory. Until one is installed, the stand-in writes one line to the debug log
// and makes none, and the action's changes then apply at once. Main thread only.

#include <string>

class AnimationWidget;

class ActionAnimationFactory {
public:
    virtual ~ActionAnimationFactory() = default;
    // A new overlay, not yet in the tree, that runs the script when added; null for none.
    virtual AnimationWidget* CreateActionAnimation(const std::string& script) = 0;
};

// Null puts the stand-in back. Not owned.
void SetActionAnimationFactory(ActionAnimationFactory* factory);
// The installed factory, else the stand-in: never null.
ActionAnimationFactory* GetActionAnimationFactory();
