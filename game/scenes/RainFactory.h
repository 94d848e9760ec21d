#pragma once

// Where a scene object's animation gets its rain layers ("rain-close", "rain-medium",
// "rain-far"): the rain effect installs a factory. Until then the stand-in writes one line to
// the debug log and makes none. Main thread only.

class Widget;

class RainFactory {
public:
    virtual ~RainFactory() = default;
    // A new layer of depth 0 (close), 1 (medium) or 2 (far) for a widget standing at y, not yet
    // in the tree; null for none.
    virtual Widget* CreateRain(int depth, float y) = 0;
};

// Null puts the stand-in back. Not owned.
void SetRainFactory(RainFactory* factory);
// The installed factory, else the stand-in: never null.
RainFactory* GetRainFactory();
