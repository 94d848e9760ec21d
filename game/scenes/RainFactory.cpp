/*
 * Hands out the installed rain factory, or a built-in one that makes a new Rain layer on each call
 * when none is installed.
 */
#include "game/scenes/RainFactory.h"

#include "game/effects/Rain.h"

namespace {

class RainLayers : public RainFactory {
public:
    Widget* CreateRain(int depth, float y) override { return new Rain(depth, y); }
};

RainLayers gRainLayers;
RainFactory* gInstalled = nullptr;

} // namespace

void SetRainFactory(RainFactory* factory) {
    gInstalled = factory;
}

RainFactory* GetRainFactory() {
    return gInstalled != nullptr ? gInstalled : &gRainLayers;
}
