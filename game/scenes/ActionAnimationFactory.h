#pragma once

// Where a scene action of type 7 gets its script overlay: an ActionAnimation, unless another
// factory is installed (tests). Main thread only.

#include <string>

class AnimationWidget;

class ActionAnimationFactory {
public:
    virtual ~ActionAnimationFactory() = default;
    // A new overlay, not yet in the tree, that runs the script when added; null for none.
    virtual AnimationWidget* CreateActionAnimation(const std::string& script) = 0;
};

// Null puts the game's own back. Not owned.
void SetActionAnimationFactory(ActionAnimationFactory* factory);
// The installed factory, else the game's own: never null.
ActionAnimationFactory* GetActionAnimationFactory();
