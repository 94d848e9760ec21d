#pragma once

// A layer of falling rain in one of three depths: 0 close (80 large, fast drops), 1 medium
// (250) and 2 far (750 small, slow ones); any other depth rains nothing. Scenes add layers as
// children (a scene object's animation signal, a hidden-object picture's script word). All
// live layers share one wind, a slowly drifting noise value that pushes the drops sideways and
// tilts them; it lives in the two published floats of SharedWind, so scripts can follow it.
// The layer created while no other lives drives the wind; when it goes first, the wind keeps
// its last value until every layer is gone. Main thread only.

#include "engine/PassiveWidget.h"
#include "game/effects/RainDrop.h"

#include <vector>

class Rain : public PassiveWidget {
public:
    // The layer sits at (0, -y); a y other than 0 replaces the preset's fall limit.
    Rain(int depth, float y);
    ~Rain() override;

    void UpdateSmoothSelf(float step) override;
    // Every drop that reaches the clip, each through its own transform, in one batch.
    void Draw(Graphics* g) override;

    // A new drop above yBound, its depth in zMin .. zMax - 1; one starts at -400 when yBound
    // does not lie below -400.
    static void ResetDrop(RainDrop& drop, int yBound, int zMin, int zMax);

    int mFallLimit = 0; // a drop whose y passes it starts again above the layer
    int mZMin = 0;
    int mZMax = 0;
    std::vector<RainDrop> mDrops;
    bool mWindDriver = false;

    // The wind's state besides the two published floats, for every layer.
    static int sLiveLayers;
    static double sNoisePhase;
    static float sTilt; // radians; atan2(wind, 1)
};
