/*
 * Hands out the factory that makes action overlays: the built-in one, or a replacement while one
 * is installed.
 */
#include "game/scenes/ActionAnimationFactory.h"

#include "game/scenes/ActionAnimation.h"

namespace {

class ActionAnimations : public ActionAnimationFactory {
public:
    AnimationWidget* CreateActionAnimation(const std::string& script) override {
        return new ActionAnimation(script);
    }
};

// Holds no state, so clearing gInstalled is enough to return to it.
ActionAnimations gActionAnimations;
ActionAnimationFactory* gInstalled = nullptr;

} // namespace

void SetActionAnimationFactory(ActionAnimationFactory* factory) {
    gInstalled = factory;
}

ActionAnimationFactory* GetActionAnimationFactory() {
    return gInstalled != nullptr ? gInstalled : &gActionAnimations;
}
