#include "game/scenes/RainFactory.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoRain : public RainFactory {
public:
    Widget* CreateRain(int depth, float) override {
        DebugLogLine(FormatString("no rain effect: layer %d not made", depth));
        return nullptr;
    }
};

NoRain gStandIn;
RainFactory* gInstalled = nullptr;

} // namespace

void SetRainFactory(RainFactory* factory) {
    gInstalled = factory;
}

RainFactory* GetRainFactory() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
