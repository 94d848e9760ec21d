#pragma once

// Where a scene object's animation (the signals "rain-close", "rain-medium", "rain-far") and a
// hidden-object picture's script words get their rain layers: by default the rain effect
// (Rain). Tests install factories of their own. Main thread only.

class Widget;

class RainFactory {
public:
    virtual ~RainFactory() = default;
    // A new layer of depth 0 (close), 1 (medium) or 2 (far) for a widget standing at y, not yet
    // in the tree; null for none.
    virtual Widget* CreateRain(int depth, float y) = 0;
};

// Null puts the rain effect's factory back. Not owned.
void SetRainFactory(RainFactory* factory);
// The installed factory, else the rain effect's: never null.
RainFactory* GetRainFactory();
