#pragma once

// The ball of the company logo: it flies in from the lower left, lands on two letters, which
// tilt under it, squashing on each landing, and comes to rest on the last one. Its image is a
// strip of three cels: round, squashed, flattened. Velocities are pixels per update step.
// Main thread only.

#include "engine/PassiveWidget.h"

class LogoBall : public PassiveWidget {
public:
    LogoBall();

    void UpdateSmoothSelf(float steps) override;
    // The squash, once per update.
    void UpdateSelf() override;
    void Draw(Graphics* g) override;

    bool IsSquashing() const { return mSquashCounter >= 0; }
    bool HasStopped() const { return mBounce >= 3; }

    double mVelocityX = 4.41;
    double mVelocityY = -9.6;
    int mBounce = 0; // landings so far
    bool mLanded = false;
    int mSquashCounter = -1; // -1: not squashing
    int mUpdatesPerCel = 1;
    double mLandingHeights[3] = {};
};
