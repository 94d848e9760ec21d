#include "game/scenes/ActionAnimationFactory.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoActionAnimations : public ActionAnimationFactory {
public:
    AnimationWidget* CreateActionAnimation(const std::string& script) override {
        DebugLogLine(FormatString("no action overlays: script \"%s\" not run", script.c_str()));
        return nullptr;
    }
};

NoActionAnimations gStandIn;
ActionAnimationFactory* gInstalled = nullptr;

} // namespace

void SetActionAnimationFactory(ActionAnimationFactory* factory) {
    gInstalled = factory;
}

ActionAnimationFactory* GetActionAnimationFactory() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
